// The options of the settings page: one struct, with the check boxes as its face.
#include "gui/shell/mainwindow.h"

#include <QCheckBox>

#include <array>

namespace {

struct Binding
{
    QCheckBox *Tf::*box;
    bool Options::*option;
};

// In the order loading has always set the boxes in: turning the automatic check off unticks the notice.
const std::array<Binding, 10> kBindings{{
    {&Tf::cbAutoReceive, &Options::AutoReceive},
    {&Tf::cbReceivedSMS, &Options::InfoAboutReceivedSMS},
    {&Tf::cbShowSMS, &Options::ShowSMS},
    {&Tf::cb_enable_TS1, &Options::SMSClient},
    {&Tf::cb_enable_TS2, &Options::SendSMSMode1},
    {&Tf::cb_enable_TS3, &Options::SendSMSMode2},
    {&Tf::cb_enable_TS6, &Options::Statistics},
    {&Tf::cbGlue, &Options::Glue},
    {&Tf::cbAlarmLimit, &Options::AlarmLimit},
    {&Tf::cbAlarmFinish, &Options::AlarmFinish},
}};

} // namespace

void Tf::bindOptions()
{
    for (const Binding &b : kBindings) {
        QCheckBox *box = this->*b.box;
        m_options.*b.option = box->isChecked();
        connect(box, &QCheckBox::toggled, this,
                [this, option = b.option](bool on) { m_options.*option = on; });
    }
}

void Tf::ShowOptions(const Options &options)
{
    for (const Binding &b : kBindings) {
        QCheckBox *box = this->*b.box;
        const bool on = options.*b.option;
        if (box->isChecked() != on) box->setChecked(on);
    }
}
