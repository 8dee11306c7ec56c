// Scan and Clean run off the window's thread: the window shows the count of
// entries as it comes, drops every click made meanwhile, and closing it
// stops the work between two entries. The course itself, tick by tick, is
// tested without widgets in tests/course/.
#include "tests/MainWindowTest.h"

#include "app/Program.h"
#include "app/SizeText.h"

#include <QRegularExpression>

#include <fstream>
#include <iterator>

namespace belmarin::test {
namespace {

using namespace std::chrono_literals;

// Folders of files, made slow to walk and to delete by the services.
class RunningCommandTest : public MainWindowTest {
protected:
    static constexpr int kFolders = 20;
    static constexpr int kFilesPerFolder = 5;
    static constexpr int kFileSize = 100;

    void SetUp() override
    {
        for (int folder = 0; folder < kFolders; ++folder) {
            for (int file = 0; file < kFilesPerFolder; ++file)
                files.push_back(tree.file("d" + std::to_string(folder) + "/f" + std::to_string(file), kFileSize));
        }
    }

    // The count shown after `waiting` once it is there, or -1.
    long long shownCount(const QString &waiting)
    {
        const QString action = text("LabelAction");
        if (!action.startsWith(waiting + QLatin1Char(' ')))
            return -1;
        QString digits = action.mid(waiting.size() + 1);
        digits.remove(QLocale::system().groupSeparator());
        bool number = false;
        const long long count = digits.toLongLong(&number);
        return number ? count : -1;
    }

    // Starts a command and collects the counts shown until it ends.
    std::vector<long long> countsShownDuring(const char *button, const QString &waiting)
    {
        std::vector<long long> counts;
        control<QPushButton>(button).click();
        const bool ended = QTest::qWaitFor([&] {
            const long long count = shownCount(waiting);
            if (count >= 0 && (counts.empty() || counts.back() != count))
                counts.push_back(count);
            return !window().commandRunning();
        }, 30000);
        EXPECT_TRUE(ended) << button << " did not end";
        return counts;
    }

    std::vector<std::string> files;
};

TEST_F(RunningCommandTest, TheCountGrowsWhileTheCommandRunsAndTheReportStaysTheSame)
{
    os().slowness = 20ms;
    window().show();

    const std::vector<long long> scanned = countsShownDuring("BitBtnScan", QStringLiteral("扫描中，请等待..."));
    EXPECT_FALSE(scanned.empty()) << "LabelAction showed no count";
    EXPECT_TRUE(std::is_sorted(scanned.begin(), scanned.end()));
    EXPECT_GT(scanned.front(), 0);
    EXPECT_EQ(text("LabelAction"), "扫描操作完成!");
    EXPECT_EQ(text("LabelTotalDir"), QString::number(kFolders));
    EXPECT_EQ(text("LabelTotalFile"), QString::number(kFolders * kFilesPerFolder));
    EXPECT_EQ(text("LabelTotalSpace"), sizeText(kFolders * kFilesPerFolder * kFileSize));

    const std::vector<long long> cleaned = countsShownDuring("BitBtnClean", QStringLiteral("清除中,请等待..."));
    EXPECT_FALSE(cleaned.empty()) << "LabelAction showed no count";
    EXPECT_EQ(text("LabelAction"), "清除操作已完成!");
    EXPECT_EQ(text("LabelTotalDir"), QString::number(kFolders));
    EXPECT_EQ(text("LabelTotalFile"), QString::number(kFolders * kFilesPerFolder));
    EXPECT_EQ(text("LabelComment"), "所有临时文件夹中的文件已被清除!");
    EXPECT_EQ(clock().pauses(), std::vector({1000ms, 1000ms}));
}

// A click on the greyed-out Clean, made while Scan works or pauses, must not
// clean once Scan has enabled the button; clicks and keys on the buttons
// that look enabled start nothing either.
TEST_F(RunningCommandTest, ClicksAndKeysDuringACommandAreDropped)
{
    os().slowness = 5ms;
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    auto &clean = control<QPushButton>("BitBtnClean");
    auto &scan = control<QPushButton>("BitBtnScan");
    auto clickEverything = [&] {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const QPointF centre = QRectF(clean.rect()).center();
            QCoreApplication::postEvent(&clean, new QMouseEvent(type, centre, clean.mapToGlobal(centre),
                                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        }
        QTest::mouseClick(&scan, Qt::LeftButton);
        QTest::keyClick(&window(), Qt::Key_S, Qt::AltModifier);
    };
    bool clickedInPause = false;
    clock().onPause = [&] {
        clickEverything();
        clickedInPause = true;
    };
    std::atomic<int> listed = 0;
    os().onEnumerate = [&] { ++listed; };

    scan.click();
    ASSERT_TRUE(window().commandRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed > 0; })) << "the scan did not start";
    clickEverything();
    ASSERT_TRUE(waitForCommand(window()));
    // A click held back would be among the events still queued.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window().commandRunning()) << "a held-back click started a command";

    EXPECT_TRUE(clickedInPause);
    EXPECT_EQ(clock().pauses(), std::vector{1000ms}) << "a second command ran";
    EXPECT_EQ(text("LabelAction"), "扫描操作完成!");
    EXPECT_EQ(text("LabelTotalFile"), QString::number(kFolders * kFilesPerFolder));
    EXPECT_TRUE(clean.isEnabled());
    for (const std::string &file : files)
        ASSERT_TRUE(exists(file)) << file << " was deleted";
}

// The window closes during a clean: the program ends, every file is either
// gone or whole, and the clean stopped before it was done.
TEST_F(RunningCommandTest, ClosingDuringACleanStopsItBetweenTwoFiles)
{
    RecordingServices os;
    RecordingClock clock;
    os.slowness = 20ms;
    QTimer::singleShot(0, qApp, [&] {
        TForm1 *form = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->objectName() == "Form1" && top->isVisible())
                form = qobject_cast<TForm1 *>(top);
        }
        if (!form) {
            ADD_FAILURE() << "the main window is not up";
            QApplication::exit(99);
            return;
        }
        clickAndWait(*form, "BitBtnScan");
        form->findChild<QPushButton *>("BitBtnClean")->click();
        const auto *action = form->findChild<QLabel *>("LabelAction");
        EXPECT_TRUE(QTest::qWaitFor([&] { return action->text().contains(QRegularExpression(" [1-9]")); }));
        form->close();
    });

    EXPECT_EQ(runProgram(os, {}, &clock), 0);
    EXPECT_EQ(clock.pauses().size(), 1U) << "only the scan's pause comes";
    std::size_t left = 0;
    for (const std::string &file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            continue;
        ++left;
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(bytes, std::string(kFileSize, 'x')) << file;
    }
    EXPECT_GT(left, 0U) << "the clean ran to its end";
    EXPECT_LT(left, files.size()) << "the clean deleted nothing";
}

}  // namespace
}  // namespace belmarin::test
