#include "app/Unit2.h"

namespace belmarin {

TForm2::TForm2(QWidget *parent) : QDialog(parent) { setObjectName(QStringLiteral("Form2")); }

}  // namespace belmarin
