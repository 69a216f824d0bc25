// Controls as Qt widgets. Notifications go to the parent synchronously, as on the device.
#include <algorithm>

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "controls.h"
#include "gdi.h"
#include "lists.h"
#include "win32_handles.h"

namespace ui {
namespace {

// Builds Qt widgets from dialog control templates and carries the control classes' calls to them.
// CreateControl makes a widget and its matching object, registers the pair as a window, then fills
// in its text or picture. After that the class methods find the record through m_hWnd and cast its
// widget to the Qt type they need, so a missing window or a different kind of control gives no
// effect, zero or FALSE. In the other direction, Qt signals reach Notify, which sends WM_COMMAND
// to the parent with the control's id and the code packed together.
void Notify(QWidget* control, UINT code) {
  WindowRecord* rec = WindowOfWidget(control);
  // A widget has no record until RegisterWindow has run, so signals fired while it is being built
  // go nowhere.
  if (!rec) return;
  ::SendMessage(rec->parent, WM_COMMAND, MAKEWPARAM(rec->id, code), static_cast<LPARAM>(rec->hwnd.id));
}

// A picture static: the bitmap at its top-left corner, clipped; taps go to the parent.
// What the program draws through a client DC goes to a layer over the bitmap, kept and
// repainted with it until a new bitmap is set: a title drawn once survives every repaint.
class PictureWidget : public QWidget {
 public:
  explicit PictureWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  QImage picture;

  // The layer at the control's size, transparent where nothing was drawn; what was drawn
  // keeps its place when the control was resized since.
  QImage& Layer() {
    // At least one pixel each way: a QImage of zero size is null, and a QPainter cannot open on
    // it.
    const QSize wanted = size().expandedTo(QSize(1, 1));
    if (layer_.size() != wanted) {
      QImage next(wanted, QImage::Format_ARGB32);
      next.fill(Qt::transparent);
      if (!layer_.isNull()) {
        QPainter p(&next);
        // Source mode copies the old pixels with their alpha as they stand. Growing from 40x20 to
        // 60x20 keeps the drawing at the left and leaves the new 20 columns transparent; shrinking
        // cuts off what falls outside.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, layer_);
      }
      layer_ = next;
    }
    return layer_;
  }
  // Dropping the layer here keeps drawings made over the old bitmap from showing on the new one.
  // The next Layer() call makes a fresh transparent layer.
  void SetPicture(QImage image) {
    picture = std::move(image);
    layer_ = QImage();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // White shows wherever the bitmap does not reach, and over the whole control when the picture
    // is null.
    p.fillRect(rect(), Qt::white);
    p.drawImage(0, 0, picture);
    if (!layer_.isNull()) p.drawImage(0, 0, layer_);
  }

 private:
  QImage layer_;
};

// A text static. Its parent may give it a font and colours for each painting through
// WM_CTLCOLORSTATIC: what the parent selects into the DC it is handed, and the colour of the
// brush it returns, are what the static shows. A parent that returns no brush leaves the
// static its own look.
class StaticText : public QLabel {
 public:
  explicit StaticText(QWidget* parent) : QLabel(parent) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    const WindowRecord* rec = WindowOfWidget(this);
    // This memory DC only carries the font and colours back from the parent. With no bitmap
    // selected, anything the parent draws in it lands in the DC's scratch image and not on the
    // static.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    const LRESULT answer = rec ? ::SendMessage(rec->parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(HandleOf(&dc)),
                                               static_cast<LPARAM>(rec->hwnd.id))
                               : 0;
    // The cast fails for an answer that is not a known brush, and the label then paints as Qt
    // would.
    auto* brush = dynamic_cast<CBrush*>(KnownGdiObject(reinterpret_cast<HGDIOBJ>(answer)));
    if (!brush) {
      QLabel::paintEvent(e);
      return;
    }
    PaintLike(*dc.State(), *brush);
  }

 private:
  // Uses the state the parent left in the DC. A brush that was not created leaves the background
  // unpainted, but the text still takes the parent's font and colour.
  void PaintLike(const DcState& look, const CBrush& brush) {
    QPainter p(this);
    if (brush.created) p.fillRect(rect(), ToQColor(brush.color));
    p.setFont(look.Font());
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    // The text's own box, cut to the control, so that an opaque background covers just the area
    // behind the words and not the whole static.
    const QRect textRect = p.boundingRect(rect(), flags, text()).intersected(rect());
    if (look.backMode == OPAQUE) p.fillRect(textRect, ToQColor(look.backColour));
    p.setPen(ToQColor(look.textColour));
    p.drawText(rect(), flags, text());
  }
};

// A radio button: a tap checks it, clears the others of its group and tells the parent.
class RadioButton : public QRadioButton {
 public:
  explicit RadioButton(QWidget* parent) : QRadioButton(parent) {
    // Qt's auto-exclusive mode treats all radio buttons under one parent as a single group, which
    // would merge the dialog's separate groups. The QButtonGroup from JoinGroup does the clearing
    // instead.
    setAutoExclusive(false);
    // clicked is emitted for taps and click(), but not for setChecked(), so a check set by the
    // program sends no BN_CLICKED.
    connect(this, &QRadioButton::clicked, this, [this] { Notify(this, BN_CLICKED); });
  }

 protected:
  // The whole control answers a tap, as the device's does, not just the circle and label.
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A radio button joins the group of the radio button made just before it, unless it starts
// a group of its own.
void JoinGroup(RadioButton* button, const AfxControlTemplate& tpl, HWND dialog) {
  // This must run before the new button is registered; otherwise the last child would be the
  // button itself and not the control before it.
  const std::vector<WindowRecord*> before = ChildWindows(dialog);
  auto* previous = before.empty() ? nullptr : dynamic_cast<RadioButton*>(before.back()->widget);
  // With radios A (WS_GROUP), B and C (WS_GROUP) made in a row, B joins A's group and C starts
  // another. A control of another kind in between also ends the group.
  QButtonGroup* group = previous && !(tpl.style & WS_GROUP) ? previous->group() : nullptr;
  if (!group) {
    // The parent widget owns the group, so Qt deletes it together with the dialog's widget.
    group = new QButtonGroup(button->parentWidget());
    group->setExclusive(true);
  }
  group->addButton(button);
}

// A push button that paints bitmap faces once it has them.
class FaceButton : public QPushButton {
 public:
  explicit FaceButton(QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, [this] { Notify(this, BN_CLICKED); });
  }
  // A null up face means that no bitmaps are loaded, and the button then paints as an ordinary
  // push button.
  QImage up, down, focus, disabled;

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (up.isNull()) {
      QPushButton::paintEvent(e);
      return;
    }
    // The order decides which state wins: disabled before pressed, pressed before focused.
    const QImage& face = !isEnabled() ? disabled : isDown() ? down : hasFocus() ? focus : up;
    QPainter(this).drawImage(0, 0, face.isNull() ? up : face);
  }
};

QImage FaceByName(const CString& name) {
  const AfxBitmapResource* res = AfxFindBitmap(name.GetString());
  return res ? LoadPng(res->png, res->size) : QImage();
}

// Id 0 stands for no face. Like an unknown id it gives a null image, which SetFaces replaces with
// a fallback.
QImage FaceById(UINT id) {
  const AfxBitmapResource* res = id ? AfxFindBitmap(id) : nullptr;
  return res ? LoadPng(res->png, res->size) : QImage();
}

// A dynamic_cast is needed because FaceButton has no Q_OBJECT macro, and qobject_cast works only
// with classes that have one.
FaceButton* FaceButtonOf(HWND hwnd) {
  WindowRecord* rec = FindWindow(hwnd);
  return rec ? dynamic_cast<FaceButton*>(rec->widget) : nullptr;
}

// Only the up face is required, and on failure the button keeps the faces it had. With just up and
// focus given, pressed shows the focus face and disabled the up face; with up alone, all four
// states show it.
BOOL SetFaces(HWND hwnd, QImage up, QImage down, QImage focus, QImage disabled) {
  FaceButton* b = FaceButtonOf(hwnd);
  if (!b || up.isNull()) return FALSE;
  b->up = up;
  b->down = down.isNull() ? (focus.isNull() ? up : focus) : down;
  // Reads the pressed face settled one line above, so the two assignments must stay in this order.
  b->focus = focus.isNull() ? b->down : focus;
  b->disabled = disabled.isNull() ? up : disabled;
  b->update();
  return TRUE;
}

}  // namespace

// The dialog must already be a registered window, because its record is used without a check. The
// returned object has its m_hWnd set, and its widget is a Qt child of the dialog's widget.
CWnd* CreateControl(const AfxControlTemplate& tpl, CWnd* dialog, const AfxResourceSet* resources) {
  QWidget* parent = FindWindow(dialog->m_hWnd)->widget;
  QWidget* widget = nullptr;
  CWnd* object = nullptr;
  switch (tpl.kind) {
    case AfxControlKind::Static: {
      auto* label = new StaticText(parent);
      label->setWordWrap(true);
      // SS_CENTER is tested first, then SS_RIGHT; any other style aligns to the left.
      const Qt::Alignment across = tpl.style & SS_CENTER  ? Qt::AlignHCenter
                                   : tpl.style & SS_RIGHT ? Qt::AlignRight
                                                          : Qt::AlignLeft;
      label->setAlignment(across | Qt::AlignTop);
      // Taps pass through the text to the dialog beneath it.
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      widget = label;
      object = new CStatic;
      break;
    }
    case AfxControlKind::Picture:
      widget = new PictureWidget(parent);
      object = new CStatic;
      break;
    case AfxControlKind::Button:
    case AfxControlKind::DefButton:
    case AfxControlKind::BitmapButton: {
      auto* button = new FaceButton(parent);
      // Otherwise Qt could make the button a dialog's default by itself and have Enter press it.
      button->setAutoDefault(false);
      widget = button;
      // The same widget serves all three kinds; a bitmap button looks plain until faces are loaded
      // into it.
      object = tpl.kind == AfxControlKind::BitmapButton ? new CBitmapButton : new CButton;
      break;
    }
    case AfxControlKind::RadioButton: {
      auto* radio = new RadioButton(parent);
      JoinGroup(radio, tpl, dialog->m_hWnd);
      widget = radio;
      object = new CButton;
      break;
    }
    case AfxControlKind::Edit: {
      auto* edit = new QLineEdit(parent);
      // textChanged fires for text set by the program as well as for typing, so both send
      // EN_CHANGE.
      QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { Notify(edit, EN_CHANGE); });
      widget = edit;
      object = new CEdit;
      break;
    }
    case AfxControlKind::MultiLineEdit: {
      auto* edit = new QPlainTextEdit(parent);
      edit->setReadOnly(tpl.style & ES_READONLY);
      // A read-only edit still takes the focus on a tap, as the device's does.
      edit->setFocusPolicy(Qt::StrongFocus);
      edit->setFrameShape(QFrame::NoFrame);
      edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] { Notify(edit, EN_CHANGE); });
      widget = edit;
      object = new CEdit;
      break;
    }
    case AfxControlKind::ListBox:
      widget = NewListBoxWidget(parent);
      object = new CListBox;
      break;
    case AfxControlKind::ListView:
      widget = NewListViewWidget(parent, tpl.style);
      object = new CListCtrl;
      break;
    case AfxControlKind::Slider: {
      auto* slider = new QSlider(Qt::Horizontal, parent);
      // A starting range that holds until the program calls SetRange.
      slider->setRange(0, 100);
      slider->setTickPosition(QSlider::TicksBelow);
      widget = slider;
      object = new CSliderCtrl;
      break;
    }
    case AfxControlKind::Progress: {
      auto* bar = new QProgressBar(parent);
      bar->setRange(0, 100);
      // A new QProgressBar holds a value below its minimum; this makes GetPos report 0 from the
      // start.
      bar->setValue(0);
      // The device's bar shows no percentage text.
      bar->setTextVisible(false);
      widget = bar;
      object = new CProgressCtrl;
      break;
    }
  }
  widget->setGeometry(ToQRect(tpl.rect));
  widget->setEnabled(!(tpl.style & WS_DISABLED));
  // From here on the widget has a record, so its signals reach the parent and JoinGroup can see it
  // as the previous control.
  object->m_hWnd = RegisterWindow(object, widget, dialog->m_hWnd, static_cast<UINT>(tpl.id), tpl.style, true);
  WindowRecord* rec = FindWindow(object->m_hWnd);
  rec->text = tpl.text ? tpl.text : u"";
  // For a picture the template's text is the name of a bitmap, not a caption. It is stored
  // directly, since a new control has no layer to drop; an unknown name leaves the control white.
  if (tpl.kind == AfxControlKind::Picture) {
    if (const AfxBitmapResource* res = AfxFindBitmapIn(resources ? resources : AfxGetResources(), tpl.text))
      static_cast<PictureWidget*>(widget)->picture = LoadPng(res->png, res->size);
  } else {
    // Without the blocker an edit's first text would send EN_CHANGE to a parent that is still
    // creating its controls.
    const QSignalBlocker quiet(widget);
    ApplyWindowText(*rec);
  }
  // Qt keeps a child added to an already visible parent hidden until it is shown.
  widget->show();
  return object;
}

// Goes through Layer() on each call, so the image fits the control's present size. Setting a new
// picture or resizing replaces its contents, so the pointer is for immediate drawing.
QImage* PictureLayer(const WindowRecord& rec) {
  auto* picture = dynamic_cast<PictureWidget*>(rec.widget);
  return picture ? &picture->Layer() : nullptr;
}

bool IsPushButton(const WindowRecord& rec) { return rec.control && qobject_cast<QPushButton*>(rec.widget); }

// isVisible() is false while an ancestor is hidden, so no control takes the focus before its
// dialog is on screen.
bool TakesFocus(const WindowRecord& rec) {
  return rec.control && rec.widget->isVisible() && rec.widget->isEnabled() &&
         (qobject_cast<QAbstractButton*>(rec.widget) || qobject_cast<QLineEdit*>(rec.widget) ||
          qobject_cast<QPlainTextEdit*>(rec.widget) || qobject_cast<QAbstractItemView*>(rec.widget));
}

WindowRecord* NextInTabOrder(HWND parent, HWND from, bool backwards) {
  std::vector<WindowRecord*> order;
  for (WindowRecord* rec : ChildWindows(parent)) {
    if (TakesFocus(*rec)) order.push_back(rec);
  }
  if (order.empty()) return nullptr;
  const auto it =
      std::find_if(order.begin(), order.end(), [from](const WindowRecord* rec) { return rec->hwnd == from; });
  // This also covers a `from` that exists but is hidden or disabled, since the filter above left
  // it out.
  if (it == order.end()) return backwards ? order.back() : order.front();
  const size_t at = static_cast<size_t>(it - order.begin());
  const size_t n = order.size();
  // Adding n before subtracting keeps the unsigned index from wrapping below zero: going back from
  // 0 among 3 gives (0 + 3 - 1) % 3 = 2. A lone control leads to itself.
  return order[backwards ? (at + n - 1) % n : (at + 1) % n];
}

void ClickButton(const WindowRecord& rec) {
  // click() emits clicked, so the parent gets BN_CLICKED as from a tap; Qt ignores the call on a
  // disabled button.
  if (auto* b = qobject_cast<QPushButton*>(rec.widget)) b->click();
}

bool IsRadioButton(const WindowRecord& rec) { return rec.control && qobject_cast<QRadioButton*>(rec.widget); }

bool ButtonChecked(const WindowRecord& rec) {
  auto* b = qobject_cast<QAbstractButton*>(rec.widget);
  return b && b->isChecked();
}

void SetButtonChecked(const WindowRecord& rec, bool checked) {
  auto* b = qobject_cast<QRadioButton*>(rec.widget);
  if (!b || b->isChecked() == checked) return;
  // An exclusive group keeps one button checked; the program may clear them all.
  QButtonGroup* group = b->group();
  // While exclusivity is off the other buttons of the group keep their state, for checking as well
  // as for clearing.
  if (group) group->setExclusive(false);
  b->setChecked(checked);
  if (group) group->setExclusive(true);
}

// Pushes the record's text to the widget. Kinds not listed, such as pictures and sliders, keep it
// only in the record. On an edit a changed text sends EN_CHANGE unless the caller blocks signals,
// as CreateControl does.
void ApplyWindowText(WindowRecord& rec) {
  const QString text = ToQ(rec.text);
  if (auto* label = qobject_cast<QLabel*>(rec.widget))
    label->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(rec.widget))
    button->setText(text);
  else if (auto* line = qobject_cast<QLineEdit*>(rec.widget))
    line->setText(text);
  else if (auto* edit = qobject_cast<QPlainTextEdit*>(rec.widget))
    edit->setPlainText(text);
  else if (rec.widget == DeviceScreenWidget())
    rec.widget->setWindowTitle(text);
}

// Typing changes the widget but not rec.text, so an edit must be asked for its live text.
CString CurrentWindowText(const WindowRecord& rec) {
  if (auto* line = qobject_cast<QLineEdit*>(rec.widget)) return FromQ(line->text());
  if (auto* edit = qobject_cast<QPlainTextEdit*>(rec.widget)) return FromQ(edit->toPlainText());
  return rec.text;
}

}  // namespace ui

void CStatic::SetBitmap(UINT bitmapId) {
  ui::WindowRecord* rec = ui::FindWindow(m_hWnd);
  auto* picture = rec ? dynamic_cast<ui::PictureWidget*>(rec->widget) : nullptr;
  // An id without a bitmap gives a null image, which blanks the control to white and still
  // discards its drawn layer.
  if (picture) picture->SetPicture(ui::FaceById(bitmapId));
}

void CButton::SetState(BOOL pressed) {
  ui::WindowRecord* rec = ui::FindWindow(m_hWnd);
  // setDown changes only the look; it emits no clicked signal, so the parent is not told.
  if (auto* button = rec ? qobject_cast<QPushButton*>(rec->widget) : nullptr) button->setDown(pressed);
}

UINT CButton::GetState() const {
  ui::WindowRecord* rec = ui::FindWindow(m_hWnd);
  auto* button = rec ? qobject_cast<QPushButton*>(rec->widget) : nullptr;
  return button && button->isDown() ? BST_PUSHED : 0;
}

BOOL CBitmapButton::AutoLoad(UINT id, CWnd* parent) {
  // A button that already has a window is used as it is; otherwise it is first attached to the
  // dialog's control with this id, because the caption read next comes from that window.
  if (!m_hWnd && !SubclassDlgItem(id, parent)) return FALSE;
  CString caption;
  GetWindowText(caption);
  // The caption is the base of the bitmap names: "OK" looks for "OKU", "OKD", "OKF" and "OKX".
  // Only the first must exist.
  if (!LoadBitmaps(caption + u"U", caption + u"D", caption + u"F", caption + u"X")) return FALSE;
  SizeToContent();
  return TRUE;
}

BOOL CBitmapButton::LoadBitmaps(UINT up, UINT down, UINT focus, UINT disabled) {
  return ui::SetFaces(m_hWnd, ui::FaceById(up), ui::FaceById(down), ui::FaceById(focus), ui::FaceById(disabled));
}

BOOL CBitmapButton::LoadBitmaps(LPCTSTR up, LPCTSTR down, LPCTSTR focus, LPCTSTR disabled) {
  // A null name means that this face is not supplied, and SetFaces picks the fallback.
  auto face = [](LPCTSTR n) { return n ? ui::FaceByName(n) : QImage(); };
  return ui::SetFaces(m_hWnd, face(up), face(down), face(focus), face(disabled));
}

void CBitmapButton::SizeToContent() {
  ui::FaceButton* b = ui::FaceButtonOf(m_hWnd);
  // The up face sets the size for every state; the top-left corner stays where it is.
  if (b && !b->up.isNull()) b->resize(b->up.size());
}

namespace {
QSlider* SliderOf(HWND hwnd) {
  ui::WindowRecord* rec = ui::FindWindow(hwnd);
  return rec ? qobject_cast<QSlider*>(rec->widget) : nullptr;
}
}  // namespace

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL) {
  // Qt moves the slider's value into the new range if it lies outside.
  if (QSlider* s = SliderOf(m_hWnd)) s->setRange(minimum, maximum);
}

void CSliderCtrl::SetTicFreq(int frequency) {
  if (QSlider* s = SliderOf(m_hWnd)) s->setTickInterval(frequency);
}

void CSliderCtrl::SetPos(int position) {
  // Qt limits the value to the range, so 150 on a 0 to 100 slider gives 100.
  if (QSlider* s = SliderOf(m_hWnd)) s->setValue(position);
}

int CSliderCtrl::GetPos() const {
  const QSlider* s = SliderOf(m_hWnd);
  return s ? s->value() : 0;
}

int CSliderCtrl::GetTicFreq() const {
  const QSlider* s = SliderOf(m_hWnd);
  return s ? s->tickInterval() : 0;
}

namespace {
QProgressBar* ProgressOf(HWND hwnd) {
  ui::WindowRecord* rec = ui::FindWindow(hwnd);
  return rec ? qobject_cast<QProgressBar*>(rec->widget) : nullptr;
}
}  // namespace

void CProgressCtrl::SetRange(short lower, short upper) { SetRange32(lower, upper); }

void CProgressCtrl::SetRange32(int lower, int upper) {
  if (QProgressBar* b = ProgressOf(m_hWnd)) {
    b->setRange(lower, upper);
    // std::clamp needs its low bound no higher than its high one. For SetRange32(10, 5) the max
    // makes both bounds 10.
    b->setValue(std::clamp(b->value(), lower, std::max(lower, upper)));
  }
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
  const QProgressBar* b = ProgressOf(m_hWnd);
  lower = b ? b->minimum() : 0;
  upper = b ? b->maximum() : 0;
}

int CProgressCtrl::SetPos(int position) {
  QProgressBar* b = ProgressOf(m_hWnd);
  if (!b) return 0;
  const int previous = b->value();
  // QProgressBar ignores values outside its range, so an unclamped 150 on a 0 to 100 bar would
  // leave it where it was instead of filling it.
  b->setValue(std::clamp(position, b->minimum(), b->maximum()));
  return previous;
}

int CProgressCtrl::GetPos() const {
  const QProgressBar* b = ProgressOf(m_hWnd);
  return b ? b->value() : 0;
}

void CEdit::SetSel(int start, int end) {
  ui::WindowRecord* rec = ui::FindWindow(m_hWnd);
  if (!rec) return;
  // Qt takes a start and a length, not two ends: SetSel(2, 5) selects the three characters from
  // position 2.
  if (auto* line = qobject_cast<QLineEdit*>(rec->widget)) line->setSelection(start, end - start);
}

void CEdit::SetPasswordChar(char16_t ch) {
  ui::WindowRecord* rec = ui::FindWindow(m_hWnd);
  if (!rec) return;
  // Only whether ch is zero matters: zero shows the text again, and any other value hides it
  // behind Qt's own mask character.
  if (auto* line = qobject_cast<QLineEdit*>(rec->widget))
    line->setEchoMode(ch ? QLineEdit::Password : QLineEdit::Normal);
}
