// What the program's windows share in look: the dialog font, labels that
// are placed by hand and size themselves to their text, and the shared texts
// and places (course/WindowTexts.h, course/WindowLayout.h) as Qt takes them.
#pragma once

#include "course/WindowLayout.h"

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QStringList>

#include <string_view>

namespace belmarin {

inline QString qtText(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline QRect qtRect(const layout::Box &box) { return QRect(box.left, box.top, box.width, box.height); }

// Tahoma at the dialog size. Tahoma is rarely installed on Linux, so the CJK face
// comes next: it also has Latin letters, and the UI texts are Chinese.
inline QFont windowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(layout::kDialogFontPixels);
    return font;
}

// A label at `place` within `parent`, as wide and high as its text. Its
// text is never read as markup: a folder may be named "<i>x".
inline QLabel *addLabel(QWidget *parent, const QString &objectName, const QString &text,
                        const layout::Box &place)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(objectName);
    label->move(place.left, place.top);
    label->adjustSize();
    return label;
}

}  // namespace belmarin
