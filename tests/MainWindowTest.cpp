// The main window as it opens, the start-up with and without a temporary
// folder, and the program's run from start to close.
#include "tests/MainWindowTest.h"

#include "app/Program.h"
#include "platform/linux/RuntimeFolder.h"
#include "tests/support/ScopedVariable.h"

#include <QFrame>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace belmarin::test {
namespace {

// Equal minimum and maximum sizes keep the window from being resized at all; the flag checks then
// confirm that only the maximise box is dropped, while the minimise box and the system menu stay.
TEST_F(MainWindowTest, WindowIsAFixedSmallWindowWithoutMaximiseBox)
{
    TForm1 &form = window();
    EXPECT_EQ(form.objectName(), "Form1");
    EXPECT_EQ(form.windowTitle(), "Belmarin 1.2");
    EXPECT_EQ(form.minimumSize(), QSize(457, 313));
    EXPECT_EQ(form.maximumSize(), QSize(457, 313));
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(form.windowIcon().isNull());
}

// Each geometry is relative to the control's parent widget, so the parent is checked too. For
// example, Bevel2 at (8, 32) inside Panel1, which sits at (120, 104), lands at (128, 136) on the
// form.
TEST_F(MainWindowTest, ControlsSitWhereTheyAreDesigned)
{
    struct Placed {
        const char *name;
        const char *parent;
        QRect geometry;
    };
    const Placed placed[] = {
        {"Bevel1", "Form1", {16, 8, 89, 254}},        {"Image1", "Form1", {18, 10, 85, 250}},
        {"Bevel3", "Form1", {16, 272, 425, 9}},       {"Memo1", "Form1", {120, 56, 321, 41}},
        {"BitBtnScan", "Form1", {16, 280, 73, 25}},   {"BitBtnView", "Form1", {96, 280, 73, 25}},
        {"BitBtnClean", "Form1", {176, 280, 73, 25}}, {"BitBtnAbout", "Form1", {288, 280, 73, 25}},
        {"BitBtnClose", "Form1", {368, 280, 73, 25}}, {"Panel1", "Form1", {120, 104, 321, 158}},
        {"Bevel2", "Panel1", {8, 32, 305, 9}},        {"PanelReport", "Panel1", {8, 64, 281, 73}},
    };
    for (const Placed &control : placed) {
        // Names the control in any failure message from this pass of the loop.
        SCOPED_TRACE(control.name);
        // The loop variable `control` hides the fixture's member function of the same name, so
        // `this->` is needed to reach the function.
        QWidget &widget = this->control(control.name);
        EXPECT_EQ(widget.geometry(), control.geometry);
        EXPECT_EQ(widget.parentWidget()->objectName(), control.parent);
    }
}

// Label1 and Label3 carry the same text one pixel apart, which is how the title gets its shadow.
// The folder label expects the fixture's folder path with exactly one separator added.
TEST_F(MainWindowTest, LabelsShowTheirDesignTextsAtTheirPlaces)
{
    struct Label {
        const char *name;
        const char *parent;
        QPoint position;
        QString text;
    };
    const Label labels[] = {
        {"Label1", "Form1", {118, 5}, "临时文件夹清理器"},
        {"Label3", "Form1", {117, 4}, "临时文件夹清理器"},
        {"Label5", "Panel1", {8, 8}, "临时文件夹 :"},
        {"LabelTempDir", "Panel1", {90, 8}, QString::fromStdString(tree.path() + "/")},
        {"LabelAction", "Panel1", {8, 40}, "单击 扫描 按钮来开始扫描..."},
        {"LabelDirText", "PanelReport", {24, 0}, "子文件夹发现 :"},
        {"LabelTotalDir", "PanelReport", {152, 0}, "0"},
        {"LabelFileText", "PanelReport", {24, 16}, "文件找到 :"},
        {"LabelTotalFile", "PanelReport", {152, 16}, "0"},
        {"LabelSpaceText", "PanelReport", {24, 32}, "占用空间 :"},
        {"LabelTotalSpace", "PanelReport", {152, 32}, "0"},
        {"LabelComment", "PanelReport", {0, 56}, "无需清理 !"},
    };
    for (const Label &label : labels) {
        SCOPED_TRACE(label.name);
        auto &widget = control<QLabel>(label.name);
        EXPECT_EQ(widget.text(), label.text);
        EXPECT_EQ(widget.pos(), label.position);
        EXPECT_EQ(widget.parentWidget()->objectName(), label.parent);
        // A label narrower than its preferred width would cut off part of its text, so this
        // catches clipping that the text comparison alone would miss.
        EXPECT_GE(widget.width(), widget.sizeHint().width()) << "clipped";
    }
    // Only Label2's place and the presence of some text are checked, not the text itself.
    EXPECT_EQ(control<QLabel>("Label2").pos(), QPoint(120, 32));
    EXPECT_FALSE(text("Label2").isEmpty());
    EXPECT_FALSE(reportShown());
}

TEST_F(MainWindowTest, TitleIsYellowOverAGrayShadowAndTheCopyrightBlue)
{
    auto &shadow = control<QLabel>("Label1");
    auto &title = control<QLabel>("Label3");
    // Label1 is the shadow and must be gray, while Label3 is the yellow title drawn over it.
    EXPECT_EQ(shadow.palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(title.palette().color(QPalette::WindowText), QColor(0xff, 0xff, 0x00));
    EXPECT_EQ(control<QLabel>("Label2").palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0xff));
    for (const QLabel *label : {&shadow, &title}) {
        EXPECT_EQ(label->font().pixelSize(), 19);
        EXPECT_TRUE(label->font().bold());
        // If either label filled its background, the title would paint over its own shadow and
        // hide it.
        EXPECT_FALSE(label->autoFillBackground());
    }
    // The yellow one must lie on top of its shadow.
    const QObjectList order = window().children();
    // Siblings are painted in the order of the parent's child list, later ones on top, so the
    // shadow must come before the title in that list.
    EXPECT_LT(order.indexOf(&shadow), order.indexOf(&title));
}

TEST_F(MainWindowTest, InstructionsAreAFlatReadOnlyMemoOutOfTheTabChain)
{
    auto &memo = control<QTextEdit>("Memo1");
    window().show();  // the text is laid out when shown
    // Asserted because every check on the laid-out text below is meaningless until the window has
    // been exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    // The space before each newline is part of the expected text, so trimming trailing spaces from
    // the memo would fail this check.
    EXPECT_EQ(memo.toPlainText(), "单击 扫描 来报告在临时文件夹中的文件数和被占用的 \n"
                                  "空间。你可以使用 清除 从你的系统中永久地移去这些 \n"
                                  "文件。");
    EXPECT_TRUE(memo.isReadOnly());
    EXPECT_EQ(memo.frameShape(), QFrame::NoFrame);
    EXPECT_EQ(memo.focusPolicy(), Qt::NoFocus);
    // Giving the memo's base colour the button colour makes it blend into the form rather than
    // look like an input box.
    EXPECT_EQ(memo.palette().color(QPalette::Base), memo.palette().color(QPalette::Button));
    // All three lines fit in the box, each on its own line.
    const QTextDocument &document = *memo.document();
    // One block per newline-separated paragraph, so three blocks means the text holds exactly two
    // newlines.
    EXPECT_EQ(document.blockCount(), 3);
    // A block with more than one layout line has wrapped, which would break the three-line look of
    // the instructions.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
    // The whole laid-out document must fit inside the memo's height, or the last line would be
    // hidden.
    EXPECT_LE(document.size().height(), memo.height());
}

// The "&" in each text marks the Alt mnemonic letter. The Clean button has none, so it gets no Alt
// shortcut.
TEST_F(MainWindowTest, ButtonsHaveTheirTextsStatesAndTabOrder)
{
    struct Button {
        const char *name;
        QString text;
        bool enabled;
    };
    const Button buttons[] = {
        {"BitBtnScan", "扫描(&S)", true},  {"BitBtnView", "查看(&V)", false}, {"BitBtnClean", "清除", false},
        {"BitBtnAbout", "关于(&A)", true}, {"BitBtnClose", "关闭(&C)", true},
    };
    for (const Button &button : buttons) {
        SCOPED_TRACE(button.name);
        EXPECT_EQ(control<QPushButton>(button.name).text(), button.text);
        // View and Clean start disabled; they are expected to stay so until a scan has found
        // something.
        EXPECT_EQ(enabled(button.name), button.enabled);
        EXPECT_FALSE(control<QPushButton>(button.name).icon().isNull());
    }

    QStringList chain;
    QWidget *start = &control("BitBtnScan");
    // The cap of ten entries stops the walk if the focus chain never returns to the start.
    for (QWidget *next = start; chain.size() < 10; next = next->nextInFocusChain()) {
        // Only widgets that accept Tab focus are recorded, so the no-focus memo and the labels
        // drop out and only the five buttons remain.
        if (next->focusPolicy() & Qt::TabFocus)
            chain << next->objectName();
        // Stopping before the chain wraps back to the start means each widget is visited once.
        if (next->nextInFocusChain() == start)
            break;
    }
    EXPECT_EQ(chain, QStringList({"BitBtnScan", "BitBtnView", "BitBtnClean", "BitBtnAbout", "BitBtnClose"}));
}

TEST_F(MainWindowTest, DisabledButtonsShowTheirOwnDisabledPicture)
{
    struct Glyph {
        const char *button;
        const char *disabledPicture;
    };
    const Glyph glyphs[] = {
        {"BitBtnScan", ":/scan-disabled.png"},
        {"BitBtnView", ":/view-disabled.png"},
        {"BitBtnClean", ":/clean-disabled.png"},
    };
    for (const Glyph &glyph : glyphs) {
        SCOPED_TRACE(glyph.button);
        // The ":/" prefix loads the picture from the program's compiled-in resources.
        const QImage expected = QPixmap(QString::fromLatin1(glyph.disabledPicture)).toImage();
        // A missing resource would yield a null image; asserting here makes that a clear failure
        // rather than a comparison against nothing.
        ASSERT_FALSE(expected.isNull());
        const QIcon icon = control<QPushButton>(glyph.button).icon();
        // The icon's pixmap may come back in another pixel format, and QImage equality also
        // compares formats, so it is converted first.
        EXPECT_EQ(icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage().convertToFormat(expected.format()),
                  expected);
        // The normal-state pixmap must differ, which proves the disabled picture belongs to the
        // disabled mode only and is not the button's sole picture.
        EXPECT_NE(icon.pixmap(QSize(16, 16), QIcon::Normal).toImage().convertToFormat(expected.format()),
                  expected);
    }
}

TEST_F(MainWindowTest, WindowIsCentredOnTheScreenWhenShown)
{
    TForm1 &form = window();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QPoint screenCentre = form.screen()->availableGeometry().center();
    // A tolerance of two pixels in total allows for rounding when an odd-sized frame is centred on
    // the screen.
    EXPECT_LE((form.frameGeometry().center() - screenCentre).manhattanLength(), 2);
}

// The path is shown exactly as the services give it, with one separator at
// the end.
TEST(MainWindowStartUp, ShowsTheTemporaryFolderWithOneSeparator)
{
    ScratchDir scratch;
    const std::string plain = scratch.makeDir("Temp Folder");
    const std::string chinese = scratch.makeDir("临时 文件");
    struct Case {
        std::string tmpdir;
        std::string shown;
    };
    // A path without a separator and one that already ends in one must both show a single
    // separator, and a name with Chinese characters and a space must come through unchanged.
    const Case cases[] = {
        {plain, plain + "/"},
        {plain + "/", plain + "/"},
        {chinese, chinese + "/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tmpdir);
        ScopedTmpdir tmpdir(c.tmpdir);
        RecordingServices os;
        bool boxShown = false;
        // Any message box goes to the callback instead of being shown; here it only records that
        // one appeared.
        TForm1 form(os, [&](QMessageBox &) { boxShown = true; });
        // Start-up succeeds without a box, so the folder was accepted as given.
        EXPECT_TRUE(form.startedUp());
        EXPECT_FALSE(boxShown);
        auto &label = *form.findChild<QLabel *>("LabelTempDir");
        EXPECT_EQ(label.text().toStdString(), c.shown);
        EXPECT_GE(label.width(), label.sizeHint().width());
    }
}

// Records every widget named Form1 that is shown.
class ShowWatcher : public QObject {
public:
    // The filter is installed on the application, so it sees Show events for every widget, and it
    // is removed on destruction so it cannot outlive the test.
    ShowWatcher() { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == "Form1")
            ++mainWindowsShown;
        // Returning false passes every event on to its target unchanged.
        return false;
    }
    int mainWindowsShown = 0;
};

TEST(MainWindowStartUp, WithoutATemporaryFolderTheMessageEndsTheProgram)
{
    ScratchDir scratch;
    // The "missing" folder is never created, so start-up finds no temporary folder.
    ScopedTmpdir missing(scratch / "missing");
    RecordingServices os;
    RecordingClock clock;
    ShowWatcher watcher;

    QString caption, message;
    QMessageBox::Icon icon = QMessageBox::Critical;
    QStringList buttons;
    bool answered = false;
    const int status = runProgram(os, [&](QMessageBox &box) {
        caption = box.windowTitle();
        message = box.text();
        icon = box.icon();
        for (QAbstractButton *button : box.buttons())
            buttons << button->text();
        // The box's own OK button ends it.
        QTimer::singleShot(0, &box, [&box] { box.buttons().value(0)->click(); });
        // exec() runs the box's own event loop, in which the queued click fires. Without the
        // timer, exec() would wait for a user forever.
        box.exec();
        answered = true;
    }, &clock);

    // Set only after exec() returns, so it proves the box was actually answered.
    EXPECT_TRUE(answered);
    EXPECT_NE(status, 0);
    EXPECT_EQ(caption, "Belmarin");
    EXPECT_EQ(message, "ERROR - NO TEMP DIRECTORY FOUND!\n\n"
                       "Korvaxel could either not locate the Temporary Directory in your system, or the "
                       "environment variable \"temp\" is missing, or incorrectly defined in the autoexec.bat "
                       "file.Please refer to your operating system manual for assistance.\n\n"
                       "Program will now terminate.");
    // The icon starts as Critical, which differs from the expected value, so this passes only if
    // the box's real icon was read.
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(buttons, QStringList{"OK"});
    // The main window must never appear when start-up fails.
    EXPECT_EQ(watcher.mainWindowsShown, 0);
    // No pause was recorded by the clock during the failed start.
    EXPECT_TRUE(clock.pauses().empty());
}

// Close button, its Alt+C and the close box all end the program normally.
TEST(MainWindowProgram, ClosingTheMainWindowEndsTheProgramWithStatusZero)
{
    ScratchDir scratch;
    // The scratch folder serves as a valid temporary folder, so start-up succeeds and the main
    // window opens.
    ScopedTmpdir tmpdir(scratch.path());
    const std::function<void(QWidget &)> closers[] = {
        [](QWidget &form) { form.findChild<QPushButton *>("BitBtnClose")->click(); },
        [](QWidget &form) { QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier); },
        [](QWidget &form) { form.close(); },
    };
    for (std::size_t i = 0; i < std::size(closers); ++i) {
        SCOPED_TRACE(i);
        RecordingServices os;
        QStringList hiddenWindows;
        bool closed = false;
        // If closing fails, the watchdog ends the event loop after ten seconds with status 98. The
        // status check then fails instead of the test hanging.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, qApp, [] {
            ADD_FAILURE() << "the program did not end";
            QApplication::exit(98);
        });
        watchdog.start(10000);
        // A zero-delay timer fires only once runProgram's event loop is running, which is after
        // the main window exists.
        QTimer::singleShot(0, qApp, [&] {
            QWidget *form = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->objectName() == "Form1" && top->isVisible())
                    form = top;
                else if (!top->isVisible() && !top->objectName().isEmpty())
                    hiddenWindows << top->objectName();
            }
            // Keyboard input needs an active window; exiting with 99 turns a missing window into a
            // failed status rather than a hang.
            if (!form || !QTest::qWaitForWindowActive(form)) {
                ADD_FAILURE() << "the main window is not up";
                QApplication::exit(99);
                return;
            }
            // `i` is captured by reference, but this lambda runs inside runProgram, before the
            // loop moves on to the next closer.
            closers[i](*form);
            closed = true;
        });
        EXPECT_EQ(runProgram(os), 0);
        EXPECT_TRUE(closed);
        hiddenWindows.sort();
        // Sorted because the order of top-level widgets is not fixed; the two dialogs must exist
        // but stay hidden.
        EXPECT_EQ(hiddenWindows, QStringList({"AboutBox", "Form2"}));
    }
}

// lstat reports a link itself rather than what it points to, so a link never passes as a folder. A
// missing path gives 0, which no expected mode equals.
mode_t modeOf(const std::string &path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// The folder above the scratch folders that another user could change, or
// that belongs to another user, where runtime folders are never taken; empty
// when there is none.
std::string folderOthersCouldChangeAboveScratch()
{
    const ScratchDir probe;
    std::error_code error;
    // Resolving links first makes the walk climb the real folders above the scratch folder.
    std::filesystem::path path = std::filesystem::canonical(probe.path(), error);
    for (; !error; path = path.parent_path()) {
        struct stat status {};
        // A folder is disqualifying when it cannot be read, when anyone may write to it, or when
        // it is owned neither by root nor by the current user.
        if (::lstat(path.c_str(), &status) != 0 || (status.st_mode & S_IWOTH) != 0 ||
            (status.st_uid != 0 && status.st_uid != ::getuid()))
            return path.string();
        // Reaching the root without finding such a folder means scratch folders lie where a
        // runtime folder may be taken.
        if (path == path.root_path())
            return {};
    }
    // Reached only when the path cannot be resolved; returning a non-empty path makes SetUp skip
    // the cases.
    return probe.path();
}

// Cases that make their run and cache folders in a scratch folder, which must
// lie where a runtime folder may be taken at all.
class RuntimeFolderChoice : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string open = folderOthersCouldChangeAboveScratch(); !open.empty())
            GTEST_SKIP() << "the build tree lies below " << open
                         << ", which another user could change or owns: no runtime folder is ever taken there";
    }
};

TEST_F(RuntimeFolderChoice, TheUsersRunFolderElseAPrivateOneInTheCache)
{
    const uid_t me = ::getuid();
    const std::string mine = std::to_string(me);
    struct Case {
        const char *name;
        std::function<void(const ScratchDir &)> layOut;
        const char *chosen;  // below the scratch folder; empty: none
    };
    // Only a private, real folder of the user's own under run is taken; one open to others, one
    // with the sticky bit or one that is a link falls back to the cache. An existing cache folder
    // open to all is still taken but must end at mode 0700, while a cache folder that is a link
    // leaves no choice at all.
    const Case cases[] = {
        {"OwnRunFolder", [&](const ScratchDir &s) { ::chmod(s.makeDir("run/" + mine).c_str(), 0700); }, nullptr},
        {"NoRunFolder", [](const ScratchDir &) {}, "cache/belmarin/runtime"},
        {"RunFolderOpenToAll", [&](const ScratchDir &s) { ::chmod(s.makeDir("run/" + mine).c_str(), 0755); },
         "cache/belmarin/runtime"},
        {"RunFolderWithStickyBit", [&](const ScratchDir &s) { ::chmod(s.makeDir("run/" + mine).c_str(), 01700); },
         "cache/belmarin/runtime"},
        {"RunFolderIsALink",
         [&](const ScratchDir &s) {
             s.makeDir("run");
             // The link's target is private, so only the fact that the run folder is a link
             // disqualifies it.
             const std::string target = s.makeDir("elsewhere");
             ::chmod(target.c_str(), 0700);
             ::symlink(target.c_str(), (s / ("run/" + mine)).c_str());
         },
         "cache/belmarin/runtime"},
        {"CacheFolderOpenToAll",
         [](const ScratchDir &s) { ::chmod(s.makeDir("cache/belmarin/runtime").c_str(), 0755); },
         "cache/belmarin/runtime"},
        {"CacheFolderIsALink",
         [](const ScratchDir &s) {
             // Only the last step, "runtime", is a link; the folders above it are real.
             s.makeDir("cache/belmarin");
             ::symlink(s.makeDir("elsewhere").c_str(), (s / "cache/belmarin/runtime").c_str());
         },
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        c.layOut(scratch);
        const std::string chosen = chooseRuntimeFolder(me, scratch / "run", {scratch / "cache"});
        // A null `chosen` expects the user's run folder, an empty one expects no choice, and
        // anything else expects that folder below the scratch folder.
        const std::string expected = !c.chosen ? scratch / ("run/" + mine) : *c.chosen ? scratch / c.chosen : "";
        EXPECT_EQ(chosen, expected);
        // The mode is checked only for cache choices, since those are made or tightened by the
        // choice itself.
        if (c.chosen && *c.chosen) {
            EXPECT_EQ(modeOf(chosen), S_IFDIR | 0700);
        }
    }
}

TEST_F(RuntimeFolderChoice, AFolderOfAnotherUserIsNotTaken)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    ScratchDir scratch;
    const std::string run = scratch.makeDir("run/0");
    ASSERT_EQ(::chmod(run.c_str(), 0700), 0);
    // The folder is handed to another user id while keeping mode 0700, so ownership alone
    // disqualifies it.
    ASSERT_EQ(::chown(run.c_str(), 65534, 65534), 0);
    EXPECT_EQ(chooseRuntimeFolder(0, scratch / "run", {scratch / "cache"}), scratch / "cache/belmarin/runtime");
    const std::string cache = scratch.makeDir("cache2/belmarin/runtime");
    // A cache folder owned by someone else is not taken, and no other cache is offered, so the
    // result is empty.
    ASSERT_EQ(::chown(cache.c_str(), 65534, 65534), 0);
    EXPECT_EQ(chooseRuntimeFolder(0, scratch / "run", {scratch / "cache2"}), "");
    // Nor a folder below another user's, who could swap what lies in it.
    const std::string theirs = scratch.makeDir("theirs/home");
    ASSERT_EQ(::chown((scratch / "theirs").c_str(), 65534, 65534), 0);
    EXPECT_EQ(chooseRuntimeFolder(0, scratch / "run", {theirs + "/.cache"}), "");
    // Nothing may be created below another user's folder, even as a side effect of the attempt.
    EXPECT_FALSE(std::filesystem::exists(theirs + "/.cache"));
}

std::ptrdiff_t entriesBelow(const std::string &folder)
{
    using Walk = std::filesystem::recursive_directory_iterator;
    // Counts every entry at any depth, so any folder created during a choice changes the count.
    return std::distance(Walk(folder), Walk());
}

// A cache folder that will not do is passed over for the next: one whose home
// is missing (system accounts' HOME=/nonexistent), one in or below the
// temporary folder, one where every user may change what lies on the way.
// Nothing is made in a place passed over.
TEST_F(RuntimeFolderChoice, ACacheFolderThatWillNotDoIsPassedOver)
{
    const std::string mine = std::to_string(::getuid());
    struct Case {
        const char *name;
        std::function<void(const ScratchDir &)> layOut;
        std::vector<std::string> caches;  // below the scratch folder, best first
        const char *chosen;               // below the scratch folder; empty: none
    };
    // Each case offers a cache that must be passed over, then usually a good one. HomeMissing
    // fails because the first cache's parent does not exist, and it must not be created.
    const Case cases[] = {
        {"HomeMissing", [](const ScratchDir &) {}, {"nonexistent/.cache", "account/.cache"},
         "account/.cache/belmarin/runtime"},
        {"InTheTemporaryFolder", [](const ScratchDir &) {}, {"temp/cache", "account/.cache"},
         "account/.cache/belmarin/runtime"},
        {"TheTemporaryFolderItself", [](const ScratchDir &) {}, {"temp", "account/.cache"},
         "account/.cache/belmarin/runtime"},
        {"DeepInTheTemporaryFolder", [](const ScratchDir &s) { s.makeDir("temp/a/b"); }, {"temp/a/b/.cache"}, ""},
        {"ThroughALinkIntoTheTemporaryFolder",
         [](const ScratchDir &s) { ::symlink((s / "temp").c_str(), (s / "link").c_str()); }, {"link/cache"}, ""},
        {"OpenToAll", [](const ScratchDir &s) { ::chmod(s.makeDir("shared").c_str(), 01777); },
         {"shared/cache", "account/.cache"}, "account/.cache/belmarin/runtime"},
        {"OpenToAllFurtherUp",
         [](const ScratchDir &s) {
             // Only "shared", further up, is open to all; the cache's own parent "home" keeps
             // normal permissions.
             s.makeDir("shared/home");
             ::chmod((s / "shared").c_str(), 0777);
         },
         {"shared/home/.cache"}, ""},
        {"RunFolderInTheTemporaryFolder",
         [&](const ScratchDir &s) {
             ::chmod(s.makeDir("temp/run/" + mine).c_str(), 0700);
             ::symlink((s / "temp/run").c_str(), (s / "run").c_str());
         },
         {"account/.cache"}, "account/.cache/belmarin/runtime"},
        {"NoneWillDo", [](const ScratchDir &) {}, {"nonexistent/.cache", "temp/cache"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        const std::string temp = scratch.makeDir("temp");
        ScopedTmpdir tmpdir(temp);
        scratch.makeDir("account");
        c.layOut(scratch);
        // Counted after the layout and before the choice, so only entries the choice itself makes
        // would change the count.
        const auto laidOut = entriesBelow(temp);
        // A relative cache folder always comes first and must always be skipped.
        std::vector<std::string> caches{"relative/.cache"};  // never taken: it depends on the working folder
        for (const std::string &cache : c.caches)
            caches.push_back(scratch / cache);
        const std::string chosen = chooseRuntimeFolder(::getuid(), scratch / "run", caches);
        EXPECT_EQ(chosen, *c.chosen ? scratch / c.chosen : "");
        if (!chosen.empty()) {
            EXPECT_EQ(modeOf(chosen), S_IFDIR | 0700);
        }
        EXPECT_EQ(entriesBelow(temp), laidOut);
        // None of the passed-over places may have been created.
        EXPECT_FALSE(std::filesystem::exists(scratch / "nonexistent"));
        EXPECT_FALSE(std::filesystem::exists(scratch / "shared/cache"));
        EXPECT_FALSE(std::filesystem::exists(scratch / "shared/home/.cache"));
    }
}

// Where the cache folders come from: $XDG_CACHE_HOME, then each home's
// ~/.cache, the account's own last, for $HOME may name a folder that is not
// there.
TEST(RuntimeFolder, CacheFoldersComeFromTheEnvironmentThenTheAccount)
{
    struct passwd *account = ::getpwuid(::geteuid());
    // The account's home from the password database is the last cache source, so the case cannot
    // run without one.
    if (!account || !account->pw_dir || account->pw_dir[0] != '/')
        GTEST_SKIP() << "this user has no home folder in the password database";
    const std::string accountCache = std::string(account->pw_dir) + "/.cache";
    ScratchDir scratch;
    const std::string missingHome = scratch / "nonexistent";
    const struct {
        const char *name;
        const char *cacheHome;  // XDG_CACHE_HOME; null: unset
        std::vector<std::string> expected;
    } cases[] = {
        {"HomeOnly", nullptr, {missingHome + "/.cache", accountCache}},
        {"CacheHomeFirst", "/elsewhere/cache", {"/elsewhere/cache", missingHome + "/.cache", accountCache}},
        {"RelativeCacheHomeIgnored", "cache", {missingHome + "/.cache", accountCache}},
    };
    // HOME names a folder that does not exist, yet its ~/.cache is still listed, ahead of the
    // account's own.
    const ScopedVariable home("HOME", missingHome);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A null value leaves XDG_CACHE_HOME unset for the case.
        const ScopedVariable cacheHome("XDG_CACHE_HOME", c.cacheHome);
        EXPECT_EQ(userCacheFolders(), c.expected);
    }
}

// With no folder that will do, the window is refused rather than left to Qt,
// which would make its runtime folder in the temporary folder.
TEST_F(RuntimeFolderChoice, WithNoFolderThatWillDoTheWindowIsRefused)
{
    ScratchDir scratch;
    const std::string temp = scratch.makeDir("temp");
    ScopedTmpdir tmpdir(temp);
    ScopedVariable noRuntime("XDG_RUNTIME_DIR", nullptr);
    // With no cache that will do, the call fails and leaves both the environment and the temporary
    // folder untouched.
    EXPECT_FALSE(provideRuntimeFolder(scratch / "run", {scratch / "nonexistent/.cache", temp + "/cache"}));
    EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(temp));

    scratch.makeDir("account");
    // The second cache is usable, so the call succeeds and sets XDG_RUNTIME_DIR to the folder made
    // there.
    EXPECT_TRUE(provideRuntimeFolder(scratch / "run", {scratch / "nonexistent/.cache", scratch / "account/.cache"}));
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(runtime, scratch / "account/.cache/belmarin/runtime");

    // A runtime folder already set is the user's choice.
    const ScopedVariable set("XDG_RUNTIME_DIR", "/somewhere/set");
    // An empty cache list still succeeds, because the variable is already set and is kept as it
    // is.
    EXPECT_TRUE(provideRuntimeFolder(scratch / "run", {}));
    EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), "/somewhere/set");
}

// Without XDG_RUNTIME_DIR, an empty temporary folder stays empty: whatever
// the system's run folder looks like, Qt takes the folder given to it rather
// than making its own in the temporary folder.
TEST_F(RuntimeFolderChoice, NeverInsideTheTemporaryFolder)
{
    const std::string mine = std::to_string(::getuid());
    struct Case {
        const char *name;
        mode_t runFolderMode;  // 0: no run folder
        bool expectRunFolder;
    };
    // Only a run folder private to the user (0700) is used; one open to all or to the group falls
    // back to the cache.
    const Case cases[] = {
        {"NoRunFolder", 0, false},
        {"PrivateRunFolder", 0700, true},
        {"RunFolderOpenToAll", 0755, false},
        {"RunFolderOpenToGroup", 0770, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        const std::string temp = scratch.makeDir("temp");
        ScopedTmpdir tmpdir(temp);
        ScopedVariable noRuntime("XDG_RUNTIME_DIR", nullptr);
        ScopedVariable cache("XDG_CACHE_HOME", (scratch / "cache").c_str());
        const std::string runFolder = scratch / ("run/" + mine);
        // The run folder is made in every case, so only the per-user folder inside it varies.
        scratch.makeDir("run");
        if (c.runFolderMode) {
            ASSERT_EQ(::chmod(scratch.makeDir("run/" + mine).c_str(), c.runFolderMode), 0);
        }

        // Any fallback lands under scratch/cache, since XDG_CACHE_HOME points there.
        provideRuntimeFolder(scratch / "run");
        const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        ASSERT_NE(runtime, nullptr);
        EXPECT_EQ(runtime == runFolder, c.expectRunFolder) << runtime;
        // Qt's runtime location must agree with the variable that was just set.
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString(), runtime);
        EXPECT_FALSE(std::string(runtime).starts_with(temp)) << runtime;
        EXPECT_EQ(modeOf(runtime), S_IFDIR | 0700);
        EXPECT_TRUE(std::filesystem::is_empty(temp));
    }

    // A full scan under the same setup must still leave the temporary folder empty.
    ScratchDir scratch;
    const std::string temp = scratch.makeDir("temp");
    ScopedTmpdir tmpdir(temp);
    ScopedVariable noRuntime("XDG_RUNTIME_DIR", nullptr);
    ScopedVariable cache("XDG_CACHE_HOME", (scratch / "cache").c_str());
    provideRuntimeFolder(scratch / "run");
    RecordingServices os;
    RecordingClock clock;
    TForm1 form(os, {}, &clock);
    clickAndWait(form, "BitBtnScan");
    // The empty temporary folder holds no subfolders, so nothing is left to clean.
    EXPECT_EQ(form.findChild<QLabel *>("LabelTotalDir")->text(), "0");
    EXPECT_FALSE(form.findChild<QPushButton *>("BitBtnClean")->isEnabled());
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

}  // namespace
}  // namespace belmarin::test
