// What the program's windows share in look: the dialog font and labels that
// are placed by hand and size themselves to their text.
#pragma once

#include <QFont>
#include <QLabel>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace belmarin {

// Tahoma at 11 pixels. Tahoma is rarely installed on Linux, so the CJK face
// comes next: it also has Latin letters, and the UI texts are Chinese.
inline QFont windowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    return font;
}

// A label at `position` within `parent`, as wide and high as its text. Its
// text is never read as markup: a folder may be named "<i>x".
inline QLabel *addLabel(QWidget *parent, const QString &objectName, const QString &text,
                        QPoint position)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(objectName);
    label->move(position);
    label->adjustSize();
    return label;
}

}  // namespace belmarin
