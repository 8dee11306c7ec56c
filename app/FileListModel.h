// The rows of the file list window: a copy of a list of paths, decoded for
// display only when a row is drawn, so that a million paths open at once.
#pragma once

#include "components/StringList.h"

#include <QAbstractListModel>
#include <QFont>
#include <QSize>
#include <QString>

#include <string_view>
#include <vector>

namespace belmarin {

// A path as the user should see it: its bytes decoded from the file system's
// encoding (a byte that is not valid shows as U+FFFD, never vanishes), each
// line break shown as a visible symbol so that every path stays on one row,
// and any other control character as U+FFFD, so that none goes unseen.
QString displayPath(std::string_view bytes);

class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // `font` is the font the rows are drawn in; it sets the row size.
    explicit FileListModel(const QFont &font, QObject *parent = nullptr);

    // Replaces all rows with a copy of `paths`, in their order.
    void setPaths(const TStringList &paths);
    // Replaces all rows with `paths`, each followed by its reason in
    // `reasons` (as many, or none).
    void setRows(TStringList paths, std::vector<std::string_view> reasons);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    int widestRowWidth() const;
    QString rowText(std::size_t row) const;

    QFont font_;
    TStringList paths_;
    std::vector<std::string_view> reasons_;
    // Every row has this size, so the view never measures more than one.
    QSize rowSize_;
};

}  // namespace belmarin
