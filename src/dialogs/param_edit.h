#pragma once
// Editing a meter object's parameters field by field, by the labels the
// comparison prints ("Section 1.PipeArea", "Path 3.XducerFrequ", ...), with
// the conversions and checks of the editing dialogs: a list field takes one
// of its entries (its text or its position), a spin field a number of its
// range, and the codes that go with a value (the clock and analog output
// codes, the display units of a unit system) change with it. What `pelion
// edit` does to a parameter file.
//
// Besides the compared labels there are the dialogs' fields the comparison
// leaves out: "Section n.ManningMax", "Section n.SectionVolume",
// "Section n.UseManning" (sections 1-4), "Path n.Transducer" (a model of the
// transducer list), "AnalogOutput n.OnError", for the 3640
// "System.FlowMeterID", for the 2930 family "Identity.HostID",
// "Identity.SlaveID", "Identity.IPAddress", "Identity.SubnetMask",
// "Identity.DefaultGateway", for the 2930+ "AnalogOutput n.FineAdjust4mA",
// "AnalogOutput n.FineAdjust20mA" and "Plus.DatalogOn", "Plus.DatalogMemory",
// "Plus.IntervalHours", "Plus.IntervalMinutes", "Plus.IntervalSeconds".
#include "meter/meter.h"

#include <QList>
#include <QString>
#include <optional>

namespace paramedit {

struct FieldValue {
    QString label;
    QString value;   // "%f" for numbers, "%d" for integers and list entries, or the text
};

class Editor {
public:
    // `transducerFile` is the transducer list that "Path n.Transducer" names models of.
    Editor(CMeter& meter, QString transducerFile);

    // Every editable label with its current value.
    QList<FieldValue> list() const;
    bool knows(const QString& label) const;
    // Sets one field; nullopt when done, else why the value was refused (the
    // meter object is then unchanged).
    std::optional<QString> set(const QString& label, const QString& value);

private:
    struct Rule;
    QList<Rule> rules() const;

    CMeter& m_meter;
    QString m_transducerFile;
};

}  // namespace paramedit
