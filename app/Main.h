// The main window. (Placeholder until the window is built.)
#pragma once

#include "app/TempCleaner.h"

#include <QWidget>

namespace belmarin {

class TAboutBox;
class TForm2;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(OsServices &os, QWidget *parent = nullptr);

    bool startedUp() const { return startedUp_; }
    void setSecondaryWindows(TAboutBox *aboutBox, TForm2 *form2);

private:
    TempCleaner cleaner_;
    bool startedUp_ = false;
    TAboutBox *AboutBox = nullptr;
    TForm2 *Form2 = nullptr;
};

}  // namespace belmarin
