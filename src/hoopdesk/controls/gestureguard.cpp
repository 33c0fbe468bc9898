#include "hoopdesk/controls/gestureguard.h"

#include <QEvent>
#include <QGuiApplication>

TGestureGuard::TGestureGuard(std::function<void()> abandon, QObject* parent)
    : QObject(parent), abandon_(std::move(abandon)) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr) return;
  app->installEventFilter(this);
  connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) abandon_();
  });
}

bool TGestureGuard::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowBlocked:
      abandon_();
      break;
    case QEvent::MouseButtonPress:
      // Once per press, as the window gets it and before any widget does: the widget pressed
      // may begin the next gesture.
      if (watched->isWindowType()) abandon_();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
