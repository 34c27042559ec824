/*
 * Holds the QApplication for as long as the GuiApplication object lives.
 */
#include "controls/gui_application.h"

#include <QApplication>

struct GuiApplication::Platform {
  // QApplication keeps the reference to argc, so the caller's variable must outlive it.
  Platform(int& argc, char** argv) : application(argc, argv) {}
  QApplication application;
};

GuiApplication::GuiApplication(int& argc, char** argv) : platform_(std::make_unique<Platform>(argc, argv)) {}

GuiApplication::~GuiApplication() = default;
