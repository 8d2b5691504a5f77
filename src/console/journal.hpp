// La tenue du journal des commandes en ligne de commande : --verifier, --cloturer,
// --archiver, --reprendre. Chacune rend le statut de fin.
#pragma once

// Vérifie le journal du magasin, ou fichier (un journal, une archive) ; empreinte (nullptr,
// ou 64 chiffres hexadécimaux) doit être dans la chaîne.
int verifierLeJournal(const char* fichier, const char* empreinte);
// Clôt le jour AAAA-MM-JJ (et son mois, son année quand il les finit).
int cloturerLeJour(const char* jour);
// Archive l'année close AAAA.
int archiverLAnnee(const char* annee);
// Accepte la perte d'un journal qui ne suit plus sa tête.
int reprendreLeJournal();

// Vrai si texte est une empreinte : 64 chiffres hexadécimaux (minuscules ou majuscules).
bool empreinteValide(const char* texte);
