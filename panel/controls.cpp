/*
 * Holds the design tables for the settings panel and the about box as constant arrays and hands
 * them out as spans; the forms layer turns them into widgets, and the panels look the widgets up
 * by name.
 */
#include "panel/controls.h"

namespace slidesaver {

namespace {

using K = forms::ControlKind;

// The settings panel: CfgBox, its buttons and a page control with three tab sheets, each parent
// listed before its children. SettingsPanel finds controls by these names, so renaming one it
// looks up makes its Find throw logic_error. Item order matters: the cbxImageOrder index becomes
// imageOrder, cbxMonitors indexes 0..2 become MonitorsMode values, and lbEffects is filled at run
// time. The seconds spin edit runs 1..60 and starts at 5, the speed track bar runs 1..10 and
// starts at 4, and cbLoop starts checked. ImgPreviewTrans sits one pixel inside Bevel1 at the
// samples' 119 by 95 size, while ImgPT1 and ImgPT2 are hidden holders for the samples.
constexpr forms::ControlSpec kSettingsPanelControls[] = {
    // kind, name, parent, left, top, width, height, caption, min, max, value, flags, items, buddy
    {K::Panel, "CfgBox", "", 0, 0, kSettingsPanelWidth, kSettingsPanelHeight},
    {K::Button, "btnAbout", "CfgBox", 444, 34, 75, 25, "关于"},
    {K::Button, "btnWebsite", "CfgBox", 444, 66, 75, 25, "网站"},
    {K::Button, "btnClose", "CfgBox", 444, 268, 75, 25, "关闭", 0, 0, 0,
     forms::kDefaultButton | forms::kCancelButton},
    {K::PageControl, "PageControl4", "CfgBox", 12, 12, 421, 281},

    {K::TabSheet, "tsPictures", "PageControl4", 0, 0, 0, 0, "图象"},
    {K::GroupBox, "GroupBox3", "tsPictures", 10, 8, 393, 57, "持续时间"},
    {K::Label, "Label12", "GroupBox3", 16, 24, 0, 0, "显示每张图片", 0, 0, 0, 0, "", "edSeconds"},
    {K::SpinEdit, "edSeconds", "GroupBox3", 136, 20, 65, 21, "", 1, 60, 5},
    {K::Label, "Label13", "GroupBox3", 216, 24, 0, 0, "秒钟(&D)", 0, 0, 0, 0, "", "edSeconds"},
    {K::GroupBox, "GroupBox4", "tsPictures", 10, 72, 393, 57, "次序"},
    {K::Label, "Label25", "GroupBox4", 16, 24, 0, 0, "选择显示的次序(&O):", 0, 0, 0, 0, "", "cbxImageOrder"},
    {K::ComboBox, "cbxImageOrder", "GroupBox4", 136, 20, 185, 0, "", 0, 0, 0, 0, "连续\n随机\n混合"},
    {K::GroupBox, "GroupBox5", "tsPictures", 10, 136, 393, 89, "选项"},
    {K::CheckBox, "cbStretch", "GroupBox5", 16, 20, 0, 0, "伸展图片来适应桌面(降低品质)(&S)"},
    {K::CheckBox, "cbResize", "GroupBox5", 16, 40, 0, 0, "调整图象大小适应桌面,维持图片比例(&R)"},
    {K::CheckBox, "cbDesktop", "GroupBox5", 16, 60, 0, 0, "从桌面开始屏幕保护(&T)"},
    // Below the options, in the page's free space: what several monitors show.
    {K::Label, "lblMonitors", "tsPictures", 26, 233, 0, 0, "多个显示器(&U):", 0, 0, 0, 0, "", "cbxMonitors"},
    {K::ComboBox, "cbxMonitors", "tsPictures", 146, 229, 185, 0, "", 0, 0, 0, 0,
     "每个显示器相同\n每个显示器各显示一张\n一张图片跨越所有显示器"},

    {K::TabSheet, "tsEffects", "PageControl4", 0, 0, 0, 0, "效果"},
    {K::GroupBox, "GroupBox6", "tsEffects", 10, 8, 393, 49, "效果速度"},
    {K::Label, "Label1", "GroupBox6", 16, 20, 0, 0, "平滑"},
    {K::TrackBar, "tbEffectSpeed", "GroupBox6", 64, 18, 273, 20, "", 1, 10, 4},
    {K::Label, "Label2", "GroupBox6", 352, 20, 0, 0, "快速"},
    {K::GroupBox, "GroupBox9", "tsEffects", 10, 68, 393, 169, "使用效果"},
    {K::CheckListBox, "lbEffects", "GroupBox9", 16, 24, 225, 97},
    {K::Button, "btnSelectAll", "GroupBox9", 52, 132, 75, 25, "全部选择"},
    {K::Button, "btnSelectNone", "GroupBox9", 132, 132, 75, 25, "不选"},
    {K::Bevel, "Bevel1", "GroupBox9", 256, 24, 121, 97},
    {K::Image, "ImgPreviewTrans", "GroupBox9", 257, 25, 119, 95},
    {K::Image, "ImgPT1", "GroupBox9", 256, 128, 119, 95, "", 0, 0, 0, forms::kHidden},
    {K::Image, "ImgPT2", "GroupBox9", 296, 128, 119, 95, "", 0, 0, 0, forms::kHidden},

    {K::TabSheet, "tsSound", "PageControl4", 0, 0, 0, 0, "声音"},
    {K::GroupBox, "GroupBox10", "tsSound", 10, 8, 393, 89, "选项"},
    {K::CheckBox, "cbLoop", "GroupBox10", 16, 20, 0, 0, "循环播放音乐(&R)", 0, 0, 1},
    {K::CheckBox, "cbShuffle", "GroupBox10", 16, 40, 0, 0, "随机播放音乐(&H)"},
    {K::CheckBox, "cbMute", "GroupBox10", 16, 60, 0, 0, "静音(&M)"},
};

// The about box: a bold title, a word-wrapped text, a link and a default close button. AboutBox
// finds them as Title, Text, Link and btnClose, and it replaces or hides the first three captions
// when the box is shown.
constexpr forms::ControlSpec kAbout[] = {
    {K::Label, "Title", "", 16, 16, 0, 0, "屏幕保护", 0, 0, 0, forms::kBold, "", "", 13},
    {K::Label, "Text", "", 16, 48, 273, 49, "此程序作者未知", 0, 0, 0, forms::kWordWrap},
    // The design caption is never shown: the link is hidden or replaced.
    {K::LinkLabel, "Link", "", 16, 111, 193, 0, "Link", 0, 0, 0, 0, "", "", 12, "Tahoma"},
    {K::Button, "btnClose", "", 215, 111, 75, 25, "关闭", 0, 0, 0, forms::kDefaultButton},
};

}  // namespace

// Spans over namespace-scope arrays, valid for the whole run of the program.
std::span<const forms::ControlSpec> SettingsPanelControls() { return kSettingsPanelControls; }
std::span<const forms::ControlSpec> AboutControls() { return kAbout; }

}  // namespace slidesaver
