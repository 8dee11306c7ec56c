// How the main window writes what it did not choose itself: folder names and
// numbers.
#include "tests/MainWindowTest.h"

#include "app/SizeText.h"

#include <climits>

namespace belmarin::test {
namespace {

// A folder's name is shown as it is spelled, never as markup, and on the one
// line the panel has room for.
TEST(WindowText, TheFolderIsPlainTextOnOneLine)
{
    struct Case {
        const char *folder;
        QString shown;  // after the scratch folder
    };
    const Case cases[] = {
        {"<i>x", "<i>x/"},
        {"<b>bold", "<b>bold/"},
        {"a &amp; b", "a &amp; b/"},
        {"two\nlines", QStringLiteral("two\u21B5lines/")},
        {"line\u2028separator", QStringLiteral("line\u21B5separator/")},
    };
    QLabel oneLine;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        ScratchDir scratch;
        ScopedTmpdir tmpdir(scratch.makeDir(c.folder));
        RecordingServices os;
        TForm1 form(os);
        auto &label = *form.findChild<QLabel *>("LabelTempDir");
        EXPECT_EQ(label.textFormat(), Qt::PlainText);
        EXPECT_EQ(label.text(), QString::fromStdString(scratch.path() + "/") + c.shown);
        oneLine.setFont(label.font());
        oneLine.setText(QStringLiteral("x"));
        EXPECT_LT(label.sizeHint().height(), 2 * oneLine.sizeHint().height());
    }
}

// Every label of the window is plain text, so no name can become markup.
TEST_F(MainWindowTest, NoLabelReadsMarkup)
{
    for (const QLabel *label : window().findChildren<QLabel *>()) {
        if (label->pixmap().isNull()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
}

// Digits go in threes whatever the locale's own rule, with its separator and
// its minus sign.
TEST(WindowText, SizesAreGroupedByThreeInEveryLocale)
{
    struct Case {
        const char *locale;
        std::int64_t bytes;
        QString shown;
    };
    const Case cases[] = {
        {"zh_CN", 0, "0 字节"},
        {"zh_CN", 999, "999 字节"},
        {"zh_CN", 1000, "1,000 字节"},
        {"en_US", 1234669, "1,234,669 字节"},
        {"es_ES", 4096, "4.096 字节"},
        {"es_ES", 1234669, "1.234.669 字节"},
        {"de_DE", -1234, "-1.234 字节"},
        {"hi_IN", 12345678, "12,345,678 字节"},
        {"fr_FR", 1234567, QStringLiteral("1\u202F234\u202F567 字节")},
        {"de_CH", 1234567, QStringLiteral("1\u2019234\u2019567 字节")},
        {"en_US", INT64_MAX, "9,223,372,036,854,775,807 字节"},
        {"en_US", INT64_MIN, "-9,223,372,036,854,775,808 字节"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.bytes));
        EXPECT_EQ(sizeText(c.bytes, QLocale(QString::fromLatin1(c.locale))), c.shown);
    }
}

// Locales with digits of their own keep them, grouped the same way.
TEST(WindowText, LocalDigitsAreGroupedByThreeToo)
{
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    const QString one = arabic.toString(1);
    const QString shown = groupedNumber(-1234567, arabic);
    EXPECT_TRUE(shown.startsWith(arabic.negativeSign()));
    const QString digits = shown.mid(arabic.negativeSign().size());
    EXPECT_EQ(digits.split(arabic.groupSeparator()),
              QStringList({one, arabic.toString(234), arabic.toString(567)}));
}

}  // namespace
}  // namespace belmarin::test
