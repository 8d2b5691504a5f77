#include "console/console.hpp"

int main(int argc, char** argv)
{
    return demarrer(argc, argv);
}
