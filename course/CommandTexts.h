// The main window's own words for the course of a command, as UTF-8.
#pragma once

#include "cleaner/TempCleaner.h"

#include <string>

namespace belmarin::text {

inline constexpr const char *scanWaiting = "扫描中，请等待...";
inline constexpr const char *scanDone = "扫描操作完成!";
inline constexpr const char *scanDirs = "子文件夹发现:";
inline constexpr const char *scanFiles = "文件发现:";
inline constexpr const char *scanSpace = "被占空间:";
inline constexpr const char *folderEmpty = "文件夹是空的";
inline constexpr const char *cleanAdvised = "建议清除以回收上面的空间!";
inline constexpr const char *foldersUnreadable = "警告,一些文件夹无法读取,未被统计!";

inline constexpr const char *cleanWaiting = "清除中,请等待...";
inline constexpr const char *cleanDone = "清除操作已完成!";
inline constexpr const char *cleanDirs = "子文件夹被移除:";
inline constexpr const char *cleanFiles = "文件被清除:  ";
inline constexpr const char *cleanSpace = "空间被收回:  ";

// What Clean shows instead of running while the settings cannot be used.
inline constexpr const char *cleanRefused = "设置文件有误,清除没有进行!";

// The comment after a clean: all gone, over the size budget, kept by the
// user's settings, or the warning for everything else left.
std::string cleanComment(const CleanReport &report);

// The message when there is no temporary folder; lines end in line feeds.
std::string missingTempDir();

}  // namespace belmarin::text
