// The About box. (Placeholder until the window is built.)
#pragma once

#include <QDialog>

namespace belmarin {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
};

}  // namespace belmarin
