// The file list window. (Placeholder until the window is built.)
#pragma once

#include <QDialog>

namespace belmarin {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
};

}  // namespace belmarin
