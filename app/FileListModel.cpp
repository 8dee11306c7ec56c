#include "app/FileListModel.h"

#include "course/KeptReasonTexts.h"
#include "course/WindowLayout.h"

#include <QByteArrayView>
#include <QFontMetrics>

#include <algorithm>
#include <climits>
#include <functional>
#include <utility>
#include <vector>

namespace belmarin {

namespace {

// Room for the delegate's text margins on both sides.
constexpr int kRowSlack = 8;
// Measuring every one of a million rows would take seconds; the longest paths
// in bytes are the widest on screen in practice.
constexpr std::size_t kMeasuredRows = 64;

// Shown for a line break in a name. The "Control Pictures" symbols would be
// more exact, but common fonts lack them; DejaVu Sans and Noto have this one.
constexpr char16_t kLineBreakSymbol = 0x21B5;  // ↵

bool isLineBreak(char16_t code)
{
    return code == u'\n' || code == u'\r' || code == u'\v' || code == u'\f' || code == 0x85 ||
           code == QChar::LineSeparator || code == QChar::ParagraphSeparator;
}

bool isOtherControl(char16_t code) { return code < 0x20 || code == 0x7f; }

}  // namespace

QString displayPath(std::string_view bytes)
{
    // With Qt 6 on Linux the local 8-bit encoding is UTF-8, which is what
    // QFile::encodeName uses for file names too.
    QString text = QString::fromLocal8Bit(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text.at(i).unicode();
        if (isLineBreak(code))
            text[i] = QChar(kLineBreakSymbol);
        else if (isOtherControl(code))
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

FileListModel::FileListModel(const QFont &font, QObject *parent) : QAbstractListModel(parent), font_(font)
{
}

void FileListModel::setPaths(const TStringList &paths) { setRows(paths, {}); }

void FileListModel::setRows(TStringList paths, std::vector<std::string_view> reasons)
{
    beginResetModel();
    paths_ = std::move(paths);
    reasons_ = std::move(reasons);
    const QFontMetrics metrics(font_);
    rowSize_ = QSize(widestRowWidth() + kRowSlack, std::max(layout::form2::itemHeight, metrics.height()));
    endResetModel();
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return static_cast<int>(std::min<std::size_t>(paths_.Count(), INT_MAX));
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return rowText(static_cast<std::size_t>(index.row()));
    case Qt::SizeHintRole:
        return rowSize_;
    default:
        return {};
    }
}

int FileListModel::widestRowWidth() const
{
    // A min-heap of (length, row) keeps the longest rows seen so far.
    using Candidate = std::pair<std::size_t, std::size_t>;
    std::vector<Candidate> longest;
    longest.reserve(kMeasuredRows + 1);
    std::size_t row = 0;
    for (std::string_view path : paths_) {
        const std::size_t length = path.size();
        if (longest.size() < kMeasuredRows || length > longest.front().first) {
            longest.emplace_back(length, row);
            std::push_heap(longest.begin(), longest.end(), std::greater<>());
            if (longest.size() > kMeasuredRows) {
                std::pop_heap(longest.begin(), longest.end(), std::greater<>());
                longest.pop_back();
            }
        }
        ++row;
    }
    const QFontMetrics metrics(font_);
    int widest = 0;
    for (const Candidate &candidate : longest)
        widest = std::max(widest, metrics.horizontalAdvance(rowText(candidate.second)));
    return widest;
}

QString FileListModel::rowText(std::size_t row) const
{
    QString text = displayPath(paths_[row]);
    if (row < reasons_.size())
        text += QString::fromStdString(text::rowReason(reasons_[row]));
    return text;
}

}  // namespace belmarin
