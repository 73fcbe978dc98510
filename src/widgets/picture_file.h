#pragma once
// Saving a window's picture: the 32-bit top-down Windows bitmap the windows'
// "Save" buttons write, and the "Save As" flow that asks for its name.
#include <QImage>
#include <QString>

// "BM", pixel data at 54, a 40-byte info header with a negative height.
// False with `error` set on failure; an existing file is replaced only when
// the whole picture was written.
bool WriteBmpFile(const QImage& image, const QString& path, QString* error = nullptr);

// Asks for a .bmp file ("Save As", "Bitmap Files (*.bmp)|*.bmp||"), adds
// ".bmp" to a name without an extension and writes the picture; a failure
// is shown to the operator. False when cancelled or failed.
bool SavePictureAsBmp(const QImage& image);
