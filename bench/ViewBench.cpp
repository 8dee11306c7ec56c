// belmarin-view-bench N: opening the file list window on a list of N paths:
// fill, show, first paint.
#include "app/Unit2.h"
#include "bench/BenchCommon.h"
#include "components/StringList.h"

#include <QApplication>
#include <QEvent>
#include <QListView>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace belmarin::bench {

namespace {

// Paths shaped like a temporary folder's: a few hundred folders, files in each.
TStringList generatedPaths(std::size_t count)
{
    TStringList paths;
    char path[128];
    for (std::size_t i = 0; i < count; ++i) {
        const int length = std::snprintf(path, sizeof path, "/home/user/.cache/temp/session%03zu/file%07zu.tmp",
                                         i / 4096, i);
        paths.Add(std::string_view(path, static_cast<std::size_t>(length)));
    }
    return paths;
}

// Notes that a widget has started its first paint.
class PaintWatcher : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Without XDG_RUNTIME_DIR, Qt makes itself a runtime folder in the machine's
// temporary folder; give it a private one in the working folder instead.
class PrivateRuntimeDir {
public:
    PrivateRuntimeDir()
    {
        if (std::getenv("XDG_RUNTIME_DIR") != nullptr)
            return;
        path_ = std::filesystem::absolute("belmarin-bench-runtime");
        ::mkdir(path_.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~PrivateRuntimeDir()
    {
        if (path_.empty())
            return;
        ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateRuntimeDir(const PrivateRuntimeDir &) = delete;
    PrivateRuntimeDir &operator=(const PrivateRuntimeDir &) = delete;

private:
    std::filesystem::path path_;
};

int runView(const Args &args)
{
    if (args.size() != 1) {
        std::fputs("usage: belmarin-view-bench N\n", stderr);
        return 2;
    }
    char *end = nullptr;
    const unsigned long long count = std::strtoull(args[0].c_str(), &end, 10);
    if (end == args[0].c_str() || *end != '\0') {
        std::fprintf(stderr, "not a count: %s\n", args[0].c_str());
        return 2;
    }

    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const PrivateRuntimeDir runtimeDir;
    int argc = 1;
    char name[] = "belmarin-bench";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);

    const TStringList paths = generatedPaths(count);
    TForm2 form;
    auto *list = form.findChild<QListView *>(QStringLiteral("ListBoxView"));
    PaintWatcher watcher;
    list->viewport()->installEventFilter(&watcher);

    const Stopwatch clock;
    form.setPaths(paths);
    form.show();
    while (!watcher.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = clock.seconds();

    std::printf("rows=%d seconds=%.3f peak_rss_kb=%ld\n", list->model()->rowCount(), seconds, peakRssKb());
    return 0;
}

}  // namespace

}  // namespace belmarin::bench

int main(int argc, char *argv[]) { return belmarin::bench::runView(belmarin::bench::Args(argv + 1, argv + argc)); }
