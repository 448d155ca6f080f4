// SetupDlg: fonts, pictures, the controls of both pages, the options panel and
// the views of the install page.
#include <filesystem>

#include "core/ProductInfo.h"
#include "core/StartupSettings.h"
#include "core/ProductConstants.h"
#include "platform/KnownFolders.h"
#include "core/LanguageService.h"
#include "ui/SetupDlg.h"

namespace orvane {
namespace {

// Looks up the bitmap resource by id; the controls are handed the pointer.
const platform::Bitmap* Bmp(int id) { return platform::LoadBitmapResource(id); }

ColorRef C(std::uint32_t value) { return ColorRef(value); }

// The bitmap resource of each picture role (0: never loaded).
constexpr std::array<int, kPictureCount> kPictureIds = {190, 132, 133, 183, 182, 0, 184, 185};

// The check box look shared by the panel's check boxes.
void SkinPanelCheck(CheckButtonCtrlEx& check, const platform::Font* font, std::int32_t textWidth, int textId) {
  check.SetBitmapMode(1);
  check.SetBitmaps(Bmp(157), Bmp(158), Bmp(159));
  check.SetCheckedBitmaps(Bmp(159), Bmp(160), Bmp(157));
  check.SetImageRect(0, 3, 14, 14);
  // The text starts 20 pixels in, clear of the 14-pixel image at x 0. Callers pass the control's
  // width less 25; for example, the desktop check is 367 wide and gets 342.
  check.SetTextRect(20, 0, textWidth, 20);
  check.SetTextFormat(0x24);
  check.SetTextColors(C(0x777777), C(0x777777), C(0x777777), C(0x777777));
  check.SetCaption(GetText(textId));
  check.SetFont(font);
  // Panel check boxes start hidden; ShowOptions shows and enables them when the panel opens.
  check.SetVisible(false);
}

void SkinLink(HyLinkCtrlEx& link, const SetupFonts& fonts, int textId) {
  link.SetTextFormat(0x24);
  link.SetTextColors(C(0xE58C19), C(0xE58C19), C(0xE58C19), C(0xE58C19));
  link.SetCaption(GetText(textId));
  link.SetFont(&fonts.panel);
  link.SetHoverFont(&fonts.linkHover);
  // Hidden until ShowOptions opens the panel.
  link.SetVisible(false);
}

}  // namespace

// A fixed face name, used by every font CreateFonts makes except the status font.
const char* SetupDlg::GetFontFace() { return "微软雅黑"; }

// Builds a control from this dialog and the given rectangle, moves its ownership into m_owned and
// returns a raw pointer that stays valid while m_owned holds it. m_controls and the lists keep
// only such raw pointers.
template <typename T>
T* SetupDlg::Make(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  auto control = std::make_unique<T>(this, left, top, right, bottom);
  T* raw = control.get();
  m_owned.push_back(std::move(control));
  return raw;
}

// Sizes are given in points or in 96-dpi pixels. The page buttons get 12 pixels on a Japanese
// system and 11 points elsewhere.
void SetupDlg::CreateFonts() {
  const char* face = GetFontFace();
  m_fonts.big = CreateUiFont(22, FontUnit::Points, face);
  m_fonts.status = CreateUiFont(14, FontUnit::Pixels96, "ArialMT");
  m_fonts.mainButton = CreateUiFont(20, FontUnit::Points, face);
  m_fonts.countdown = CreateUiFont(14, FontUnit::Pixels96, face);
  m_fonts.small = CreateUiFont(12, FontUnit::Pixels96, face);
  m_fonts.toggle = CreateUiFont(14, FontUnit::Pixels96, face);
  m_fonts.panel = CreateUiFont(14, FontUnit::Pixels96, face);
  m_fonts.linkHover = CreateUiFont(14, FontUnit::Pixels96, face, true);
  m_fonts.edit = CreateUiFont(14, FontUnit::Pixels96, face);
  m_fonts.question = CreateUiFont(16, FontUnit::Points, face);
  m_fonts.label = CreateUiFont(11, FontUnit::Points, face);
  m_fonts.pageButton =
      IsJapaneseSystem() ? CreateUiFont(12, FontUnit::Pixels96, face) : CreateUiFont(11, FontUnit::Points, face);
}

// The geometry is computed from the loaded logo's size, so this must run before BuildPages and
// before any painter reads m_geometry.
void SetupDlg::LoadPictures() {
  for (int role = 0; role < kPictureCount; ++role) {
    if (kPictureIds[role] != 0) m_pictures[role].LoadFromResource(kPictureIds[role]);
  }
  const BMData& logo = m_pictures[kPictureLogo];
  m_geometry = SetupGeometry::Compute(kDesignWidth, kDesignHeight, logo.Width(), logo.Height());
}

// Clearing the lists first keeps a rebuild from registering controls twice. An installPage of 1
// selects the install page and any other value the uninstall page. The initial view is applied
// last, once all controls exist.
void SetupDlg::BuildPages() {
  m_lists.Clear();
  if (State().installPage.load() == 1) {
    BuildInstallPage();
  } else {
    BuildUninstallPage();
  }
  BuildCommonControls();
  UpdateCtrlStatus(kViewInitial);
  m_lists.AppendMouseToPaint();
}

// Centred on the design width using layout width 4: a width of 200 puts the left edge at
// (kDesignWidth - 200) / 2, on rows 354 to 394. ApplyFinishSkin widens the button from this same
// rectangle.
CommonRect SetupDlg::MainButtonRect() const {
  const std::int32_t w4 = GetLayoutWidth(4);
  const std::int32_t left = (kDesignWidth - w4) / 2;
  return CommonRect(left, 354, left + w4, 394);
}

// The main button uses colour mode 0 with four colour states; the logo is a fixed 311-pixel square
// at the computed geometry.
void SetupDlg::BuildInstallPage() {
  const CommonRect r = MainButtonRect();
  auto* main = Make<ButtonColorCtrlEx>(r.left, r.top, r.right, r.bottom);
  main->SetId(kIdMainButton);
  main->SetCaption(GetText(0));
  main->SetFont(&m_fonts.mainButton);
  main->SetTextColors(C(0xFFFFFF), C(0xFFFFFF), C(0xFFFFFF), C(0xD7D7D7));
  main->SetOuterColors(C(0xF4891B), C(0xFFA03F), C(0xFFA03F), C(0xD700D7));
  main->SetInnerColors(C(0xF4891B), C(0xFFA03F), C(0xFFA03F), C(0xD700D7));
  main->SetBorderWidth(2);
  main->SetBitmapMode(0);
  m_controls.mainButton = main;
  m_lists.AddMouse(main);

  const SetupGeometry& g = m_geometry;
  auto* logo = Make<StaticCtrl>(g.logoX, g.logoY, g.logoX + 311, g.logoY + 311);
  logo->SetBitmapMode(1);
  logo->SetBitmaps(Bmp(190), nullptr, nullptr);
  m_controls.logoPicture = logo;
  m_lists.AddPaint(logo);

  auto* countdown = Make<StaticCtrl>(3, 311, 619, 348);
  countdown->SetFont(&m_fonts.countdown);
  countdown->SetColor(C(0x373737));
  countdown->SetTextColors(C(0x373737), C(0x373737), C(0x373737), C(0x373737));
  countdown->SetTextFormat(0x19);
  // The countdown label and the options panel exist only when not silent. In a silent run the
  // panel's pointers stay null, and ShowOptions skips null pointers.
  countdown->SetVisible(IsSilent() == 0);
  m_controls.countdownLabel = countdown;
  m_lists.AddPaint(countdown);

  if (IsSilent() == 0) {
    BuildOptionsPanel();
    // Built closed, with the panel controls hidden and the window set to the design height.
    ShowOptions(false);
  }
}

void SetupDlg::BuildOptionsPanel() {
  // Layout widths 0 to 3 size the text-dependent pieces, so each link starts where its check box
  // ends; for example, the licence link starts at 44 + w0.
  const std::int32_t w0 = GetLayoutWidth(0);
  const std::int32_t w1 = GetLayoutWidth(1);
  const std::int32_t w2 = GetLayoutWidth(2);
  const std::int32_t w3 = GetLayoutWidth(3);

  // The toggle is always visible; its checked state is what OptionsOpen reports and what
  // ShowOptions sets.
  auto* toggle = Make<CheckButtonCtrlEx>(474, 359, 609, 385);
  toggle->SetId(kIdCustomToggle);
  toggle->SetBitmapMode(1);
  toggle->SetBitmaps(Bmp(165), Bmp(166), Bmp(166));
  toggle->SetCheckedBitmaps(Bmp(167), Bmp(168), Bmp(168));
  toggle->SetImageRect(121, 9, 14, 8);
  toggle->SetTextRect(0, 0, 119, 26);
  toggle->SetTextFormat(0x26);
  toggle->SetTextColors(C(0xCEC0A3), C(0xE3A378), C(0xE3A378), C(0xCCCBC2));
  toggle->SetCaption(GetText(1));
  toggle->SetFont(&m_fonts.toggle);
  toggle->SetCheck(false);
  toggle->SetVisible(true);
  m_controls.customToggle = toggle;
  m_lists.AddMouse(toggle);

  auto* accept = Make<CheckButtonCtrlEx>(44, 425, 44 + w0, 445);
  accept->SetId(kIdAcceptCheck);
  SkinPanelCheck(*accept, &m_fonts.panel, w0 - 25, 2);
  accept->SetCheck(true);
  m_controls.acceptCheck = accept;
  m_lists.AddMouse(accept);

  auto* license = Make<HyLinkCtrlEx>(44 + w0, 425, 44 + w0 + w1, 445);
  license->SetId(kIdLicenseLink);
  SkinLink(*license, m_fonts, 3);
  m_controls.licenseLink = license;
  m_lists.AddMouse(license);

  // Without a window no edit box is created and pathEdit stays null.
  CreatePathEdit();

  auto* browse = Make<ButtonCtrlEx>(549, 460, 578, 486);
  browse->SetId(kIdBrowseButton);
  browse->SetBitmapMode(1);
  browse->SetBitmaps(Bmp(171), Bmp(170), Bmp(169));
  browse->SetVisible(true);
  m_controls.browseButton = browse;
  m_lists.AddMouse(browse);

  // Bit 0 of the saved option flags: the desktop shortcut; bit 1: the programme.
  const std::uint32_t flags = State().cfgFlags.load();
  // With flags 3 both boxes start checked; with 2 only the join box does.
  auto* desktop = Make<CheckButtonCtrlEx>(44, 501, 411, 521);
  desktop->SetId(kIdDesktopCheck);
  SkinPanelCheck(*desktop, &m_fonts.panel, 342, 4);
  desktop->SetCheck((flags & 1u) != 0);
  m_controls.desktopCheck = desktop;
  m_lists.AddMouse(desktop);

  auto* join = Make<CheckButtonCtrlEx>(44, 536, 44 + w2, 556);
  join->SetId(kIdJoinCheck);
  SkinPanelCheck(*join, &m_fonts.panel, w2 - 25, 7);
  join->SetCheck((flags & 2u) != 0);
  m_controls.joinCheck = join;
  m_lists.AddMouse(join);

  auto* program = Make<HyLinkCtrlEx>(44 + w2, 536, 44 + w2 + w3, 556);
  program->SetId(kIdProgramLink);
  SkinLink(*program, m_fonts, 8);
  m_controls.programLink = program;
  m_lists.AddMouse(program);
}

// The edit box belongs to the window, not to m_owned. It starts hidden and disabled, holding the
// state's install path, until ShowOptions opens the panel.
void SetupDlg::CreatePathEdit() {
  if (m_window == nullptr) return;
  platform::EditBox& edit = m_window->CreateEditBox(m_controls.pathEditRect, kIdPathEdit);
  edit.SetAccessibleName("Install folder");
  edit.SetFont(m_fonts.edit);
  edit.SetTextOffset(4, 1);
  edit.SetText(InstallPath());
  edit.SetVisible(false);
  edit.SetEnabled(false);
  m_controls.pathEdit = &edit;
}

void SetupDlg::BuildUninstallPage() {
  // UpdateUninstallStatus and StartUninstall later recaption, move, show and hide these controls.
  auto* question = Make<StaticCtrl>(20, 38, 582, 70);
  question->SetCaption(GetText(22));
  question->SetFont(&m_fonts.question);
  question->SetColor(C(0x8CA623));
  question->SetBitmapMode(0);
  m_controls.uninstallQuestion = question;
  m_lists.AddPaint(question);

  auto* picture = Make<StaticCtrl>(140, 70, 482, 298);
  picture->SetBitmapMode(1);
  picture->SetBitmaps(Bmp(154), nullptr, nullptr);
  m_controls.uninstallPicture = picture;
  m_lists.AddPaint(picture);

  // A plain CheckButtonCtrl with no caption; the label beside it carries the text. It starts
  // checked.
  auto* keep = Make<CheckButtonCtrl>(12, 364, 26, 378);
  keep->SetId(kIdKeepConfigCheck);
  keep->SetBitmapMode(1);
  keep->SetBitmaps(Bmp(157), Bmp(158), Bmp(159));
  keep->SetCheckedBitmaps(Bmp(159), Bmp(160), Bmp(157));
  keep->SetCheck(true);
  m_controls.keepConfigCheck = keep;
  m_lists.AddMouse(keep);

  auto* keepLabel = Make<StaticCtrl>(34, 360, 392, 380);
  keepLabel->SetCaption(GetText(24));
  keepLabel->SetFont(&m_fonts.label);
  keepLabel->SetColor(C(0xBAD93C));
  keepLabel->SetTextFormat(0x24);
  keepLabel->SetBitmapMode(0);
  m_controls.keepConfigLabel = keepLabel;
  m_lists.AddPaint(keepLabel);

  // Captures this only for the page-button font; both buttons share the same bitmaps and white
  // text.
  auto skinPageButton = [this](ButtonCtrlEx& button, int id, int textId) {
    button.SetId(id);
    button.SetBitmapMode(1);
    button.SetBitmaps(Bmp(163), Bmp(162), Bmp(161));
    button.SetColor(C(0xFFFFFF));
    button.SetTextColors(C(0xFFFFFF), C(0xFFFFFF), C(0xFFFFFF), C(0xFFFFFF));
    button.SetCaption(GetText(textId));
    button.SetFont(&m_fonts.pageButton);
  };
  auto* uninstall = Make<ButtonCtrlEx>(402, 356, 502, 388);
  skinPageButton(*uninstall, kIdUninstallButton, 23);
  m_controls.uninstallButton = uninstall;
  m_lists.AddMouse(uninstall);

  auto* cancel = Make<ButtonCtrlEx>(512, 356, 612, 388);
  skinPageButton(*cancel, kIdCancelButton, 12);
  m_controls.cancelButton = cancel;
  m_lists.AddMouse(cancel);

  // Range 0 to 100 matches the positions the uninstall display sets, ending at 100 when done; the
  // bar stays hidden until the uninstall starts.
  auto* progress = Make<ProcessCtrl>(10, 378, 612, 388);
  progress->SetBitmapMode(1);
  progress->SetBitmaps(Bmp(156), Bmp(155), nullptr);  // track, bar
  progress->SetRange(0, 100);
  progress->SetVisible(false);
  m_controls.uninstallProgress = progress;
  m_lists.AddPaint(progress);
}

// Close and minimise sit in the top-right corner on both pages.
void SetupDlg::BuildCommonControls() {
  auto* close = Make<ButtonCtrlEx>(600, 0, 617, 21);
  close->SetId(kIdCloseButton);
  close->SetBitmapMode(1);
  close->SetBitmaps(Bmp(140), Bmp(143), Bmp(142));
  m_controls.closeButton = close;
  m_lists.AddMouse(close);

  auto* minimize = Make<ButtonCtrlEx>(580, 0, 597, 21);
  minimize->SetId(kIdMinimizeButton);
  minimize->SetBitmapMode(1);
  minimize->SetBitmaps(Bmp(144), Bmp(147), Bmp(146));
  m_controls.minimizeButton = minimize;
  m_lists.AddMouse(minimize);

  // Without product info, both header statics get no bitmap.
  const std::shared_ptr<IProductInfo>& product = GetProductInfo();
  auto* header = Make<StaticCtrl>(0, 0, 206, 45);
  header->SetBitmapMode(1);
  header->SetBitmaps(product ? Bmp(product->GetLogoBitmapId()) : nullptr, nullptr, nullptr);
  m_controls.headerLogo = header;
  m_lists.AddPaint(header);

  // Stacked on the same rectangle as the normal header; ApplyStatusView keeps it hidden in every
  // view.
  auto* headerDark = Make<StaticCtrl>(0, 0, 206, 45);
  headerDark->SetBitmapMode(1);
  headerDark->SetBitmaps(product ? Bmp(product->GetAltLogoBitmapId()) : nullptr, nullptr, nullptr);
  headerDark->SetVisible(false);
  m_controls.headerLogoDark = headerDark;
  m_lists.AddPaint(headerDark);

  auto* version = Make<StaticCtrl>(13, 39, 213, 59);
  version->SetFont(&m_fonts.small);
  version->SetColor(C(0xBFBFBF));
  version->SetTextFormat(0x24);
  // Hidden until the initial view shows it.
  version->SetVisible(false);
  m_controls.versionLabel = version;
  m_lists.AddPaint(version);
}

// Opening stops the countdown timer and hides its label; closing does not restart them. Each panel
// control is shown and enabled together, and null ones are skipped.
void SetupDlg::ShowOptions(bool open) {
  SetupControls& c = m_controls;
  if (open) {
    if (m_window != nullptr) m_window->KillTimer(kCountdownTimerId);
    if (c.countdownLabel != nullptr) c.countdownLabel->SetVisible(false);
  }
  if (c.customToggle != nullptr) c.customToggle->SetCheck(open);
  for (CommonCtrl* control : std::initializer_list<CommonCtrl*>{c.acceptCheck, c.licenseLink, c.browseButton,
                                                                 c.desktopCheck, c.joinCheck, c.programLink}) {
    if (control == nullptr) continue;
    control->SetVisible(open);
    control->SetEnabled(open);
  }
  if (c.pathEdit != nullptr) {
    c.pathEdit->SetVisible(open);
    c.pathEdit->SetEnabled(open);
  }
  // The window keeps its left and top and is resized only when its height differs: to the design
  // height plus kPanelHeight when open.
  if (m_window == nullptr) return;
  const int target = open ? kDesignHeight + kPanelHeight : kDesignHeight;
  const platform::Rect rect = m_window->WindowRect();
  if (rect.Height() != target) {
    m_window->Move(platform::Rect::FromSize(rect.left, rect.top, kDesignWidth, target));
  }
}

// False when there is no toggle, as in a silent run.
bool SetupDlg::OptionsOpen() const {
  return m_controls.customToggle != nullptr && m_controls.customToggle->GetCheck();
}

std::string SetupDlg::InstallPath() const { return State().InstallPath(); }

// Does nothing unless the install page is up. Each view sets visibility afresh; the retry and
// failure views leave the minimise button and version label as they were.
void SetupDlg::ApplyStatusView(int view) {
  if (State().installPage.load() != 1) return;
  SetupControls& c = m_controls;
  auto show = [](CommonCtrl* control, bool visible) {
    if (control != nullptr) control->SetVisible(visible);
  };
  switch (view) {
    case kViewWorking:
      show(c.closeButton, false);
      show(c.minimizeButton, false);
      show(c.mainButton, false);
      show(c.versionLabel, false);
      show(c.headerLogo, false);
      show(c.headerLogoDark, false);
      show(c.logoPicture, false);
      show(c.countdownLabel, false);
      break;
    case kViewDone:
      ApplyFinishSkin();
      show(c.closeButton, true);
      show(c.minimizeButton, true);
      // The main button comes back only when installOk is 1.
      show(c.mainButton, State().installOk.load() == 1);
      show(c.headerLogo, false);
      show(c.headerLogoDark, false);
      show(c.logoPicture, false);
      break;
    case kViewRetry:
    case kViewInstallFailed:
      show(c.closeButton, true);
      // Text 14 goes on the main button here; the default view puts text 0 back.
      if (c.mainButton != nullptr) c.mainButton->SetCaption(GetText(14));
      show(c.mainButton, true);
      show(c.headerLogo, true);
      show(c.logoPicture, true);
      show(c.headerLogoDark, false);
      break;
    default:
      show(c.closeButton, true);
      show(c.minimizeButton, true);
      if (c.mainButton != nullptr) c.mainButton->SetCaption(GetText(0));
      show(c.mainButton, true);
      show(c.versionLabel, true);
      show(c.headerLogo, true);
      show(c.logoPicture, true);
      show(c.headerLogoDark, false);
      break;
  }
}

// Swaps the normal bitmaps of close and minimise, then widens the main button by 100 pixels on
// each side and zeroes its border colours.
void SetupDlg::ApplyFinishSkin() {
  SetupControls& c = m_controls;
  if (c.closeButton != nullptr) c.closeButton->SetBitmaps(Bmp(148), Bmp(143), Bmp(142));
  if (c.minimizeButton != nullptr) c.minimizeButton->SetBitmaps(Bmp(149), Bmp(151), Bmp(150));
  if (c.mainButton == nullptr) return;
  // Widened from its laid-out place, so applying the skin twice changes nothing more.
  const CommonRect r = MainButtonRect();
  c.mainButton->SetBounds(r.left - 100, r.top, r.right + 100, r.bottom);
  c.mainButton->SetTextColors(C(0xBF5300), C(0x9300DF), C(0xBF5300), C(0xD7D7D7));
  c.mainButton->SetOuterColors(C(0), C(0), C(0), C(0));
  c.mainButton->SetInnerColors(C(0), C(0), C(0), C(0));
  c.mainButton->SetCaption(GetText(9));
}

}  // namespace orvane
