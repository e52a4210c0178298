// The system's printing as a module of its own (data/printing.so beside the program): Qt's print
// support and CUPS, with the libraries they pull in, load with the first print or printer list,
// not at the program's start.
#include "core/platform/qt_printing_module.h"
#include "core/platform/qt_printing.h"

extern "C" Q_DECL_EXPORT ivrelt::platform::Printing* ivrelt_printing_create(QWidget* parent) {
  return new ivrelt::platform::QtPrinting(parent);
}
