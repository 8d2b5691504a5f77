// Les étapes d'une sauvegarde que le modèle de store/sauvegarde.hpp enchaîne : le verrou
// et la relecture, l'ouverture de l'écriture (avec la copie .bak), la mise en place.
#include "store/fichier.hpp"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

bool commencerSauvegarde(Sauvegarde& sauvegarde, const char* chemin, const Verrou* tenu)
{
    sauvegarde.chemin = chemin;
    if (!creerDossierDonnees() || !trouverDossier(chemin, sauvegarde.donnees) ||
        !suivreNom(sauvegarde.donnees, sauvegarde.cible) ||
        (!couvre(tenu, sauvegarde.cible) && !verrouiller(sauvegarde.verrou, sauvegarde.cible))) {
        return false;
    }
    sauvegarde.relue.fichier = ouvrirAJour(sauvegarde.cible);
    return sauvegarde.relue.fichier != nullptr || errno == ENOENT;
}

bool commencerEcriture(Sauvegarde& sauvegarde, CompteRendu& compteRendu)
{
    Ecriture& ecriture = sauvegarde.ecriture;
    effacerTemporaires(sauvegarde.cible);
    effacerTemporaires(sauvegarde.donnees); // ceux du .bak, toujours dans donnee/
    ecriture.dossier = sauvegarde.cible.dossier;
    ecriture.nom = sauvegarde.cible.nom;
    if (sauvegarde.relue.fichier == nullptr) {
        return ouvrirEcriture(ecriture, nullptr, -1);
    }
    // Relu : le verrou de lecture est rendu, la réécriture en place va prendre le sien.
    flock(fileno(sauvegarde.relue.fichier), LOCK_UN);
    // Un fichier que l'on ne peut pas ouvrir en écriture n'est jamais remplacé.
    int fd = openat(ecriture.dossier, ecriture.nom.data(),
                    O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat modele {};
    if (fd < 0 || fstat(fd, &modele) != 0) {
        int erreur = errno;
        if (fd >= 0) {
            close(fd);
        }
        errno = erreur;
        return false;
    }
    if (sauvegarde.aConserver) {
        // Un fichier bien plus grand qu'aucune table (un fichier creux d'un gigaoctet, par
        // exemple) n'est pas un fichier du programme : ni copié en entier, ni remplacé.
        if (modele.st_size > TAILLE_DONNEES_MAX) {
            close(fd);
            compteRendu.tropGrand = true;
            errno = EFBIG;
            return false;
        }
        if (!conserverCopie(sauvegarde.cible, sauvegarde.donnees)) {
            int erreur = errno;
            close(fd);
            errno = erreur;
            return false;
        }
        compteRendu.conserve = true;
    }
    return ouvrirEcriture(ecriture, &modele, fd);
}

bool terminerEcriture(Sauvegarde& sauvegarde)
{
    return fermerEcriture(sauvegarde.ecriture);
}
