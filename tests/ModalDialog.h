// Runs a modal dialog in a test: an action is posted into its event loop, and
// a guard ends the loop if the action did not close the dialog, so a faulty
// window fails its test instead of hanging it.
#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>

namespace belmarin::test {

// The result exec() returns when the guard, not the dialog, ended it.
constexpr int kDialogLeftOpen = -1;

inline int execWith(QDialog &dialog, const std::function<void()> &action)
{
    QTimer::singleShot(0, &dialog, action);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&dialog] { dialog.done(kDialogLeftOpen); });
    guard.start(5000);
    return dialog.exec();
}

}  // namespace belmarin::test
