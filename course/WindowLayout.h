// Where the windows' controls lie and how large they are, in pixels of a
// 96-dpi screen: the one design the Qt window and the Win32 window both
// follow. Qt scales pixels to the screen itself; the Win32 windows scale them
// to each monitor's dpi. Names are the controls' names.
#pragma once

namespace belmarin::layout {

// A control's place within its parent. A label's width and height are 0: it
// is as wide and high as its text.
struct Box {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct Size {
    int width = 0;
    int height = 0;
};

// `inner`, designed on the window, as placed within `outer`.
constexpr Box within(const Box &outer, const Box &inner)
{
    return {inner.left - outer.left, inner.top - outer.top, inner.width, inner.height};
}

// A bevel drawn as one etched line along the top edge of its box.
inline constexpr int kEtchedLineHeight = 2;

// The fonts' character heights.
inline constexpr int kDialogFontPixels = 11;
inline constexpr int kTitleFontPixels = 19;       // the main window's title, bold
inline constexpr int kAboutTitleFontPixels = 24;  // the program's name in the About box, bold

// The main window, Form1.
namespace form1 {
inline constexpr Size client{457, 313};
inline constexpr Box Bevel1{16, 8, 89, 254};   // the sunken frame round the banner
inline constexpr Box Image1{18, 10, 85, 250};  // the banner, inside Bevel1
// The title; its gray shadow lies this much further right and down.
inline constexpr Box Label3{117, 4, 0, 0};
inline constexpr int titleShadowOffset = 1;
inline constexpr Box Label2{120, 32, 0, 0};  // the copyright line
// The instructions: three lines fill the box.
inline constexpr Box Memo1{120, 56, 321, 41};
inline constexpr int instructionMargin = 1;
inline constexpr int instructionLineHeight = 13;
inline constexpr Box Bevel3{16, 272, 425, 9};  // the line above the buttons
inline constexpr Box BitBtnScan{16, 280, 73, 25};
inline constexpr Box BitBtnView{96, 280, 73, 25};
inline constexpr Box BitBtnClean{176, 280, 73, 25};
inline constexpr Box BitBtnAbout{288, 280, 73, 25};
inline constexpr Box BitBtnClose{368, 280, 73, 25};
inline constexpr int glyphSize = 16;  // the buttons' pictures

// On Panel1, the sunken panel of the folder and the report.
inline constexpr Box Panel1{120, 104, 321, 158};
inline constexpr Box Label5{8, 8, 0, 0};
inline constexpr Box LabelTempDir{90, 8, 0, 0};
inline constexpr Box Bevel2{8, 32, 305, 9};
inline constexpr Box LabelAction{8, 40, 0, 0};
inline constexpr Box PanelReport{8, 64, 281, 73};

// On PanelReport.
inline constexpr Box LabelDirText{24, 0, 0, 0};
inline constexpr Box LabelTotalDir{152, 0, 0, 0};
inline constexpr Box LabelFileText{24, 16, 0, 0};
inline constexpr Box LabelTotalFile{152, 16, 0, 0};
inline constexpr Box LabelSpaceText{24, 32, 0, 0};
inline constexpr Box LabelTotalSpace{152, 32, 0, 0};
inline constexpr Box LabelComment{0, 56, 0, 0};
}  // namespace form1

// The file list window, Form2: a panel at the top and one at the bottom, the
// list between them taking what is left as the window is sized.
namespace form2 {
inline constexpr int left = 213;
inline constexpr int top = 148;
inline constexpr Size client{234, 236};
inline constexpr int topPanelHeight = 25;
inline constexpr int bottomPanelHeight = 28;
inline constexpr Box Label1{2, 8, 0, 0};      // on the top panel
inline constexpr Box BitBtn1{80, 2, 73, 25};  // on the bottom panel
// The list's rows; a taller font gets taller rows.
inline constexpr int itemHeight = 13;
}  // namespace form2

// The About box.
namespace about {
inline constexpr Size client{298, 182};
inline constexpr Box Panel1{8, 8, 281, 145};

// On Panel1.
inline constexpr Box ProgramIcon{8, 8, 69, 32};
inline constexpr Box Label1{80, 8, 0, 0};     // the program's name
inline constexpr Box Label2{216, 8, 0, 0};    // its version
inline constexpr Box Label3{80, 40, 0, 0};    // the copyright line
inline constexpr Box Edit1{80, 56, 193, 13};  // where the documentation is
inline constexpr Box Label5{80, 80, 0, 0};
inline constexpr Box Label6{120, 80, 0, 0};
inline constexpr Box Label7{80, 96, 0, 0};
inline constexpr Box Edit2{120, 96, 145, 13};
inline constexpr Box Label9{60, 120, 0, 0};  // the terms

inline constexpr Box OKButton{111, 156, 75, 25};
}  // namespace about

}  // namespace belmarin::layout
