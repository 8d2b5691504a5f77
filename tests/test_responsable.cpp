#include "harnais.hpp"
