// The About box: the program's name and version and its makers' lines.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace belmarin {

// A fixed-size dialog whose labels and two copyable lines all sit on Panel1; only the OK button
// lies outside it, and a click on it closes the box by accept.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

protected:
    // Moves the box to the centre of its screen's available area on each show, before the base
    // handler runs.
    void showEvent(QShowEvent *event) override;

private:
    void createPanel();
    void createTitle();
    void createContactLines();
    void createOkButton();
    QLineEdit *addCopyableLine(const QString &objectName, const QString &text, QRect geometry);

    // Parent of every label and line edit in the box, so their layout places are in its
    // coordinates.
    QFrame *Panel1 = nullptr;
    QLabel *ProgramIcon = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLabel *Label9 = nullptr;
    QPushButton *OKButton = nullptr;
};

}  // namespace belmarin
