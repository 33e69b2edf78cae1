#pragma once

class Phone;

// Fills the storages with a few messages a Russian user might have on the phone: Cyrillic from a mobile
// number, a long Cyrillic message in several parts, one from the operator's alphanumeric name, one in Latin
// letters.
void loadDemoMessages(Phone *phone);

// From now on every message the phone sends is answered by its recipient `seconds` later, so that arrivals
// can be watched in the program. At most one answer waits at a time; nothing arrives into a nearly full
// storage.
void answerSentMessages(Phone *phone, int seconds);
