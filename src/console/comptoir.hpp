// Le comptoir (magasin --comptoir) : les commandes à servir, leur détail, et chaque étape de
// leur vie (prête, encaissée et remise, annulée), les totaux et la clôture du jour.
#pragma once

// Toute une séance du comptoir, jusqu'au choix 0 ou la fin de l'entrée. Rend le statut de fin.
int lancerComptoir();
