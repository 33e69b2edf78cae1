#include "gui/shell/assembly.h"

#include "gui/connect/connection_window.h"
#include "gui/directory/lookup_window.h"
#include "gui/shell/appearance.h"
#include "gui/shell/first_paint.h"
#include "gui/shell/mainwindow.h"

Program::Program() = default;
Program::~Program() = default;

Tf2 &Program::lookupWindow()
{
    if (!f2) f2 = std::make_unique<Tf2>();
    return *f2;
}

std::unique_ptr<Program> assembleProgram(const QString &appFolder)
{
    auto program = std::make_unique<Program>();
    program->f = std::make_unique<Tf>(appFolder);
    program->f->setLookupWindow([p = program.get()] { return &p->lookupWindow(); });
    program->engine = &program->f->engine();
    // The connection window comes before any work: it is application-modal, so the main window behind it
    // takes no input until "Продолжить" or "Закрыть программу" closes it.
    program->f3 = std::make_unique<Tf3>(*program->f, program->f.get());
    return program;
}

void startProgram(Program &program)
{
    program.f->show();
    afterFirstPaint(program.f.get(), [p = &program] {
        applyWindowIcon();
        p->f3->show();
    });
}
