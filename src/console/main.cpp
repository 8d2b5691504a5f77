// Point d'entrée : tout le programme est dans la bibliothèque, que les tests lient aussi.
#include "console/demarrage.hpp"

int main(int argc, char** argv)
{
    return demarrer(argc, argv);
}
