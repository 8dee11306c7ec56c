#include "app/Main.h"

namespace belmarin {

TForm1::TForm1(OsServices &os, QWidget *parent) : QWidget(parent), cleaner_(os)
{
    setObjectName(QStringLiteral("Form1"));
    startedUp_ = cleaner_.locateTempDir();
}

void TForm1::setSecondaryWindows(TAboutBox *aboutBox, TForm2 *form2)
{
    AboutBox = aboutBox;
    Form2 = form2;
}

}  // namespace belmarin
