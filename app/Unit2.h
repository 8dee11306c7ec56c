// The file list window: the full paths of the files found by the last scan,
// or of those a clean left behind.
#pragma once

#include "components/StringList.h"

#include <QDialog>

#include <string_view>
#include <vector>

class QFrame;
class QLabel;
class QListView;
class QPushButton;

namespace belmarin {

class FileListModel;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    // Replaces the listed paths with a copy of `paths`, in their order.
    void setPaths(const TStringList &paths);
    // Replaces the listed rows with `paths`, each with its reason, if any.
    void setRows(TStringList paths, std::vector<std::string_view> reasons);

    // The button is both OK and Cancel, so Esc and the close box end the
    // window with OK as well.
    void reject() override;

private:
    QFrame *createTopPanel();
    QListView *createListBox();
    QFrame *createBottomPanel();

    FileListModel *model_ = nullptr;
    QFrame *Panel2 = nullptr;
    QLabel *Label1 = nullptr;
    QListView *ListBoxView = nullptr;
    QFrame *Panel1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
};

}  // namespace belmarin
