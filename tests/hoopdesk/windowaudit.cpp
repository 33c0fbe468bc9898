/*
 * Walks a window's widget tree depth first and collects, as text, the places where an operator
 * could not read what is drawn. AuditWindow starts AuditChildren on the window. Each level gathers
 * the visible, non-window children that reach into the parent, reports every pair of them whose
 * clipped rectangles overlap, runs the label, button and line-edit checks on each, and then
 * recurses into it. Sizes come from each widget's own style and font metrics, so the findings
 * follow the current style and font. The one findings vector is passed by reference through every
 * call and is only ever appended to.
 */
#include "windowaudit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QWidget>

namespace {

// Gives the class name followed by the object name. When the object name is empty, a label or
// button uses its quoted text instead; any other unnamed widget gives the class name and a
// trailing space.
QString Name(const QWidget* w) {
  QString name = w->objectName();
  if (name.isEmpty()) {
    if (const auto* label = qobject_cast<const QLabel*>(w))
      name = "\"" + label->text() + "\"";
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
      name = "\"" + button->text() + "\"";
  }
  return QString("%1 %2").arg(w->metaObject()->className(), name);
}

QString Path(const QWidget* w) {
  QString path = Name(w);
  // Only named ancestors are prefixed, and the walk stops at the first window. For example, a
  // QLabel "Title" inside an unnamed widget inside window "Form" gives "Form/QLabel Title".
  for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
    if (!p->objectName().isEmpty()) path = p->objectName() + "/" + path;
    if (p->isWindow()) break;
  }
  return path;
}

QString Rect(const QRect& r) {
  return QString("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The text a button or a label shows: a mnemonic's "&" is not drawn.
QString Shown(QString text) {
  // "&&" is parked as U+0001 so that removing single "&" keeps the literal ampersand: "Save &&
  // E&xit" becomes "Save \x01 E&xit", then "Save \x01 Exit", then "Save & Exit".
  text.replace("&&", QChar(0x1));
  text.remove('&');
  text.replace(QChar(0x1), '&');
  return text;
}

int TextWidth(const QWidget* w, const QString& text) {
  // Measures the widest of the newline-separated lines in the widget's own font; empty text gives
  // 0.
  int widest = 0;
  for (const QString& line : text.split('\n'))
    widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
  return widest;
}

void AuditLabel(const QLabel* label, std::vector<std::string>& findings) {
  if (label->text().isEmpty()) return;
  const QRect room = label->contentsRect().marginsRemoved(
      QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
  // A word-wrapped label is judged only on height: heightForWidth at its current width against its
  // current height.
  if (label->wordWrap()) {
    const int needed = label->heightForWidth(label->width());
    if (needed > label->height())
      findings.push_back(QString("%1: wrapped text needs %2 pixels of height, has %3")
                             .arg(Path(label))
                             .arg(needed)
                             .arg(label->height())
                             .toStdString());
    return;
  }
  int width = 0;
  // Rich text is laid out in a QTextDocument with the label's font and no document margin, and its
  // ideal width is used.
  if (Qt::mightBeRichText(label->text()) && label->textFormat() != Qt::PlainText) {
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setHtml(label->text());
    document.setDocumentMargin(0);
    width = static_cast<int>(document.idealWidth());
  } else {
    // Only a label with a buddy has its mnemonic "&" stripped before measuring; otherwise the raw
    // text is measured.
    width = TextWidth(label, label->buddy() ? Shown(label->text()) : label->text());
  }
  // A negative indent counts as 0. The finding reports the room before the indent is taken off.
  if (width > room.width() - std::max(0, label->indent()))
    findings.push_back(QString("%1: text \"%2\" is %3 pixels wide, the label has %4")
                           .arg(Path(label), label->text())
                           .arg(width)
                           .arg(room.width())
                           .toStdString());
}

void AuditButton(const QAbstractButton* button, std::vector<std::string>& findings) {
  if (button->text().isEmpty()) return;
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  // Radio buttons and check boxes use their own contents rectangle. Any QAbstractButton that is
  // not one of these three kinds is skipped.
  if (qobject_cast<const QRadioButton*>(button))
    contents = QStyle::SE_RadioButtonContents;
  else if (qobject_cast<const QCheckBox*>(button))
    contents = QStyle::SE_CheckBoxContents;
  else if (!qobject_cast<const QPushButton*>(button))
    return;
  int room = button->style()->subElementRect(contents, &option, button).width();
  // An icon takes its width plus 4 pixels out of the room for the caption.
  if (!button->icon().isNull()) room -= button->iconSize().width() + 4;
  const int width = TextWidth(button, Shown(button->text()));
  if (width > room)
    findings.push_back(QString("%1: caption \"%2\" is %3 pixels wide, the button has %4")
                           .arg(Path(button), button->text())
                           .arg(width)
                           .arg(room)
                           .toStdString());
}

void AuditEdit(const QLineEdit* edit, std::vector<std::string>& findings) {
  // Only read-only edits that hold text are checked; editable or empty ones give no finding.
  if (!edit->isReadOnly() || edit->text().isEmpty()) return;
  QStyleOptionFrame option;
  option.initFrom(edit);
  // The frame width is filled in so that the style's contents rectangle leaves room for the frame
  // only when the edit draws one.
  option.lineWidth = edit->hasFrame()
                         ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                         : 0;
  const QRect contents = edit->style()
                             ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                             .marginsRemoved(edit->textMargins());
  const int room = contents.width() - 2 * 2;  // a line edit's own margin on either side
  const int width = edit->fontMetrics().horizontalAdvance(edit->text());
  if (width > room)
    findings.push_back(QString("%1: text \"%2\" is %3 pixels wide, the edit shows %4")
                           .arg(Path(edit), edit->text())
                           .arg(width)
                           .arg(room)
                           .toStdString());
}

void AuditChildren(const QWidget* parent, std::vector<std::string>& findings) {
  std::vector<const QWidget*> shown;
  for (const QObject* child : parent->children()) {
    const auto* w = qobject_cast<const QWidget*>(child);
    // Windows such as dialogs or popups, and hidden children, are left out of both the overlap
    // test and the recursion.
    if (w == nullptr || w->isWindow() || !w->isVisible()) continue;
    // What lies outside the parent is not drawn: only what shows can overlap.
    if (!w->geometry().intersected(parent->rect()).isEmpty()) shown.push_back(w);
  }
  // Each pair is compared once, on geometry clipped to the parent. The message shows the unclipped
  // geometry; for example, (0,0 50x20) and (40,10 50x20) overlap.
  for (std::size_t i = 0; i < shown.size(); ++i)
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const QRect a = shown[i]->geometry().intersected(parent->rect());
      const QRect b = shown[j]->geometry().intersected(parent->rect());
      if (a.intersects(b))
        findings.push_back(QString("%1: %2 %3 overlaps %4 %5")
                               .arg(Path(parent), Name(shown[i]), Rect(shown[i]->geometry()),
                                    Name(shown[j]), Rect(shown[j]->geometry()))
                               .toStdString());
    }
  for (const QWidget* w : shown) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) AuditLabel(label, findings);
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) AuditButton(button, findings);
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) AuditEdit(edit, findings);
    // Recursion goes into every shown child, so controls nested in group boxes or panels are
    // checked against their own parent.
    AuditChildren(w, findings);
  }
}

}  // namespace

std::vector<std::string> AuditWindow(const QWidget& window) {
  std::vector<std::string> findings;
  AuditChildren(&window, findings);
  return findings;
}

std::string Findings(const std::vector<std::string>& findings) {
  std::string text;
  // Each finding is indented by two spaces and ends with a newline; no findings give an empty
  // string.
  for (const std::string& finding : findings) text += "  " + finding + "\n";
  return text;
}
