// What the main window shows of a command, as UTF-8: each field is the text
// or state of one control, named after it. A front end only copies these
// into its controls.
#pragma once

#include <string>

namespace belmarin {

struct WindowDisplay {
    std::string LabelTempDir = "?:\\";  // the folder as the system names it; raw bytes on POSIX
    std::string LabelAction = "单击 扫描 按钮来开始扫描...";
    std::string LabelDirText = "子文件夹发现 :";
    std::string LabelTotalDir = "0";
    std::string LabelFileText = "文件找到 :";
    std::string LabelTotalFile = "0";
    std::string LabelSpaceText = "占用空间 :";
    std::string LabelTotalSpace = "0";
    std::string LabelComment = "无需清理 !";
    bool PanelReportShown = false;
    bool BitBtnCleanEnabled = false;
    bool BitBtnViewEnabled = false;

    bool operator==(const WindowDisplay &) const = default;
};

}  // namespace belmarin
