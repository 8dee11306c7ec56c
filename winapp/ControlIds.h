// The controls' identifiers, named after the controls, so that a test finds
// each one with GetDlgItem as a user finds it by its place.
#pragma once

namespace belmarin::win {

// The main window, Form1.
namespace form1 {
enum : int {
    Bevel1 = 100,
    Image1,
    Label3,  // the title; draws its gray shadow, Label1, itself
    Label2,
    Bevel3,
    Memo1,
    BitBtnScan,
    BitBtnView,
    BitBtnClean,
    BitBtnAbout,
    BitBtnClose,
    Panel1,
    Label5,
    LabelTempDir,
    Bevel2,
    LabelAction,
    PanelReport,
    LabelFileText,
    LabelTotalFile,
    LabelSpaceText,
    LabelTotalSpace,
    LabelComment,
    LabelDirText,
    LabelTotalDir,
};
}  // namespace form1

// The file list window, Form2. BitBtn1 is IDOK.
namespace form2 {
enum : int {
    Panel2 = 300,
    Label1,
    ListBoxView,
    Panel1,
};
}  // namespace form2

// The About box. OKButton is IDOK.
namespace about {
enum : int {
    Panel1 = 400,
    ProgramIcon,
    Label1,
    Label2,
    Label3,
    Edit1,
    Label5,
    Label6,
    Label7,
    Edit2,
    Label9,
};
}  // namespace about

}  // namespace belmarin::win
