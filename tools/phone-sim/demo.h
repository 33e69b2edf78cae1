#pragma once

class Phone;

// Fills the storages with a few messages a Russian user might have on the phone: Cyrillic from a mobile
// number, a long Cyrillic message in several parts, one from the operator's alphanumeric name, one in Latin
// letters.
void loadDemoMessages(Phone *phone);
