#include "app/Program.h"

#include "app/About.h"
#include "app/Main.h"
#include "app/Unit2.h"

#include <QApplication>

namespace belmarin {

int runProgram(OsServices &os)
{
    QApplication::setApplicationName(QStringLiteral("Belmarin"));
    TForm1 Form1(os);
    if (!Form1.startedUp())
        return 1;
    TAboutBox AboutBox;
    TForm2 Form2;
    Form1.setSecondaryWindows(&AboutBox, &Form2);
    Form1.show();
    return QApplication::exec();
}

}  // namespace belmarin
