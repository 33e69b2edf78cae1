// The two mailing pages' sends.
#include "app/mainwindow.h"

// The mailings arrive with their pages' editors; until then a press on those pages sends nothing.
void Tf::SendListMailing() {}
void Tf::SendPersonalMailing() {}
