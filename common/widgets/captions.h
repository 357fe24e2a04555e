#pragma once
// Labels of the suite's windows grow with their caption, as the original form
// library's auto-sized labels did, so a long address is never clipped.
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace common {

inline void setCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

// The form font: the named family if installed (else the platform's), at a pixel size.
inline void setFormFont(QWidget* form, const QString& family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    form->setFont(font);
}

} // namespace common
