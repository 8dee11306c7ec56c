#include "app/About.h"

namespace belmarin {

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent) { setObjectName(QStringLiteral("AboutBox")); }

}  // namespace belmarin
