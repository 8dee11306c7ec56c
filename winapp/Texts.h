// The windows' own texts. The main window's report texts are the command
// handlers' business and live with them.
#pragma once

namespace belmarin::win::text {

inline constexpr const wchar_t *kApplicationTitle = L"Belmarin";
inline constexpr const wchar_t *kWindowCaption = L"Belmarin 1.2";
inline constexpr const wchar_t *kTitle = L"临时文件夹清理器";
inline constexpr const wchar_t *kCopyright = L"版权所有 (C) 2026 Belmarin 开发者";
inline constexpr const wchar_t *kInstructions = L"单击 扫描 来报告在临时文件夹中的文件数和被占用的 \r\n"
                                                L"空间。你可以使用 清除 从你的系统中永久地移去这些 \r\n"
                                                L"文件。";

// The About box's lines. There is no web site or mail box behind this
// program, so the address lines say what does exist.
inline constexpr const wchar_t *kAboutCaption = L"关于...";
inline constexpr const wchar_t *kDocumentation = L"README.md（与 belmarin.exe 一同提供）";
inline constexpr const wchar_t *kAuthor = L"Belmarin 开发者";
inline constexpr const wchar_t *kEmail = L"未提供";
inline constexpr const wchar_t *kTerms = L"本程序按原样提供，不附带任何担保。";

inline constexpr const wchar_t *kFileListHeading = L"检测到的文件列表...";

}  // namespace belmarin::win::text
