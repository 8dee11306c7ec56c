// The windows' own words, as UTF-8: what both the Qt window and the Win32
// window show before any command has run. A line break is a line feed.
// What a command shows as it runs is in CommandTexts.h.
#pragma once

#include <string>
#include <string_view>

namespace belmarin::text {

inline constexpr std::string_view programName = "Belmarin";
// "Belmarin 1.2": the caption of the main window and of the file list.
std::string windowCaption();
inline constexpr std::string_view ok = "OK";

// The main window, Form1.
inline constexpr std::string_view title = "临时文件夹清理器";
inline constexpr std::string_view copyright = "版权所有 (C) 2026 Belmarin 开发者";
inline constexpr std::string_view instructions =
    "单击 扫描 来报告在临时文件夹中的文件数和被占用的 \n"
    "空间。你可以使用 清除 从你的系统中永久地移去这些 \n"
    "文件。";
inline constexpr std::string_view tempDirCaption = "临时文件夹 :";
inline constexpr std::string_view tempDirUnknown = "?:\\";
inline constexpr std::string_view clickScan = "单击 扫描 按钮来开始扫描...";
// The report panel's texts until a command has given it its own.
inline constexpr std::string_view reportDirs = "子文件夹发现 :";
inline constexpr std::string_view reportFiles = "文件找到 :";
inline constexpr std::string_view reportSpace = "占用空间 :";
inline constexpr std::string_view reportNumber = "0";
inline constexpr std::string_view nothingToClean = "无需清理 !";
// The buttons; '&' marks the Alt key's letter.
inline constexpr std::string_view scanButton = "扫描(&S)";
inline constexpr std::string_view viewButton = "查看(&V)";
inline constexpr std::string_view cleanButton = "清除";
inline constexpr std::string_view aboutButton = "关于(&A)";
inline constexpr std::string_view closeButton = "关闭(&C)";

// The file list window, Form2.
inline constexpr std::string_view fileListHeading = "检测到的文件列表...";
inline constexpr std::string_view fileListButton = "确定";

// The About box. There is no web site or mail box behind this program, so
// the address lines say what does exist: where each system's build puts its
// documentation, and the plain fact that no address is given.
inline constexpr std::string_view aboutCaption = "关于...";
// "版本 1.2", from the version as the window's system gives it.
std::string versionLine(std::string_view version);
// The project's version without its patch number, as the windows show it.
std::string_view shownVersion();
inline constexpr std::string_view documentationPackaged = "file:///usr/share/doc/belmarin/";
inline constexpr std::string_view documentationBesideProgram = "README.md（与 belmarin.exe 一同提供）";
inline constexpr std::string_view authorCaption = "作者 :";
inline constexpr std::string_view author = "Belmarin 开发者";
inline constexpr std::string_view emailCaption = "E-mail :";
inline constexpr std::string_view email = "未提供";
inline constexpr std::string_view terms = "本程序按原样提供，不附带任何担保。";

}  // namespace belmarin::text
