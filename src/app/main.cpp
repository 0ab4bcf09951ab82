// Harmonaut: ear training for music students, teachers and schools.
#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Harmonaut");
  QTextStream(stdout) << "Harmonaut 5.0\n";
  return 0;
}
