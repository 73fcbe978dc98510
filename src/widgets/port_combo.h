#pragma once
// The "Comm Port" lists of the connection dialogs.
class QComboBox;

// "None" (data 0) first, then "COM<n>" (data n) for each port 1..16 whose
// device can be opened at this moment.
void FillPortList(QComboBox* combo);
// Selects "COM<port>" when listed, else the first entry.
void SelectPort(QComboBox* combo, int port);
