#include "client/client.hpp"
#include "console/console.hpp"
#include "responsable/responsable.hpp"

int lancerMagasin()
{
    int choix = choixInterface();
    if (choix == 1) {
        global_resp();
    } else if (choix == 2) {
        global_client();
    }
    return 0;
}
