// The engine: tables first, then the command loop until "quit" or the end of input.
#include "board/tables.h"
#include "uci/uci.h"

int main() {
    quellark::init_tables();
    return quellark::uci_loop();
}
