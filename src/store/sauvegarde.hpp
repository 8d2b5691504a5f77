// La sauvegarde d'un fichier de données partagé (usage interne au stockage), la même pour
// chaque fichier : seuls changent son format et la façon d'y porter les changements d'une
// séance.
#pragma once

#include "store/comptoir.hpp"
#include "store/fichier.hpp"
#include "store/lignes.hpp"

#include <cerrno>

// Format décrit un fichier : sa table (Format::Table), sa ligne (Format::Ligne), son chemin
// (Format::chemin), la lecture d'un enregistrement (Format::lireLigne(flux, ligne), qui rend
// LECTURE_OK, FIN_ENTREE ou LECTURE_ECHEC) et l'écriture de la table
// (Format::ecrire(fichier, table)).

// Lit fichier dans les colonnes de vue, jusqu'à capacite ; voir lireEnregistrements.
template <typename Format, typename Vue>
int lireFichier(std::FILE* fichier, const Vue& vue, int capacite, bool signaler, bool& aConserver)
{
    return lireEnregistrements<typename Format::Ligne>(fichier, Format::chemin, vue, capacite,
                                                       signaler, aConserver, Format::lireLigne);
}

// Le chargement au lancement : rend le nombre de lignes lues, ou ECHEC_FICHIER après le
// rapport « fopen » ; empreinte, si elle est donnée, reçoit celle du fichier lu.
template <typename Format, typename Vue>
int charger(const Vue& vue, int capacite, Empreinte* empreinte)
{
    Lecture lecture(ouvrirDonnees(Format::chemin));
    if (lecture.fichier == nullptr) {
        afficherErreurSysteme("fopen");
        return ECHEC_FICHIER;
    }
    if (empreinte != nullptr) {
        *empreinte = empreinteOuverte(fileno(lecture.fichier));
    }
    bool aConserver = false; // la sauvegarde le saura en relisant le fichier
    return lireFichier<Format>(lecture.fichier, vue, capacite, true, aConserver);
}

// Sous le verrou du fichier (celui que tenu tient, s'il le couvre) : il est relu tel qu'il est ;
// fusion(table, existe, aConserver, compteRendu) y porte les changements de la séance et rend faux
// si l'un d'eux n'a pas pu y entrer ; l'ancien contenu est gardé en .bak si aConserver le demande ;
// la table est écrite dans un temporaire renommé à la place du fichier. Rien n'est affiché :
// compteRendu dit ce qui s'est passé. Rend Fait, Incomplet, ou Rate quand le fichier est resté
// tel quel ; la table écrite est copiée dans ecrite, si ecrite est donnée.
template <typename Format, typename Fusion>
Enregistrement enregistrer(Fusion& fusion, CompteRendu& compteRendu, typename Format::Table* ecrite,
                           Empreinte* empreinte, const Verrou* tenu)
{
    Sauvegarde sauvegarde;
    if (!commencerSauvegarde(sauvegarde, Format::chemin, tenu)) {
        compteRendu.erreurVerrou = sauvegarde.verrou.erreurFichier;
        return Enregistrement::Rate;
    }
    typename Format::Table table;
    std::FILE* relue = sauvegarde.relue.fichier;
    if (relue != nullptr) {
        table.nb = lireFichier<Format>(relue, colonnes(table), CAPACITE_TABLE, false,
                                       sauvegarde.aConserver);
    }
    bool complet = fusion(table, relue != nullptr, sauvegarde.aConserver, compteRendu);
    if (!commencerEcriture(sauvegarde, compteRendu)) {
        return Enregistrement::Rate;
    }
    Format::ecrire(sauvegarde.ecriture.fichier, table);
    if (!terminerEcriture(sauvegarde)) {
        return Enregistrement::Rate;
    }
    if (ecrite != nullptr) {
        *ecrite = table;
    }
    if (empreinte != nullptr) {
        *empreinte = empreinteActuelle(sauvegarde.cible); // sous le verrou : la nôtre
    }
    return complet ? Enregistrement::Fait : Enregistrement::Incomplet;
}

// La sauvegarde entière, et la raison de son échec dans le compte rendu (les destructeurs
// gardent errno).
template <typename Format, typename Fusion>
Enregistrement sauvegarder(Fusion fusion, CompteRendu& compteRendu, typename Format::Table* ecrite,
                           Empreinte* empreinte, const Verrou* tenu = nullptr)
{
    compteRendu = CompteRendu{};
    compteRendu.chemin = Format::chemin;
    errno = 0;
    Enregistrement issue = enregistrer<Format>(fusion, compteRendu, ecrite, empreinte, tenu);
    if (issue == Enregistrement::Rate) {
        compteRendu.erreur = errno != 0 ? errno : EIO;
    }
    return issue;
}

// Relit le fichier s'il n'a plus l'empreinte donnée, sans verrou ni message (un fichier
// remplacé l'est d'un coup), et y porte les changements en attente par fusion, dont le
// compte rendu est oublié : seule une sauvegarde a quelque chose à dire. Rend vrai si vue a
// reçu le fichier relu.
template <typename Format, typename Fusion>
bool relire(Fusion fusion, typename Format::Table& vue, Empreinte& empreinte)
{
    Empreinte actuelle = empreinteDonnees(Format::chemin);
    if (!actuelle.connue || memeEmpreinte(actuelle, empreinte)) {
        return false;
    }
    Lecture lecture(ouvrirDonnees(Format::chemin));
    if (lecture.fichier == nullptr) {
        return false; // la table de la séance reste ce qui est montré
    }
    typename Format::Table table;
    bool aConserver = false;
    table.nb =
        lireFichier<Format>(lecture.fichier, colonnes(table), CAPACITE_TABLE, false, aConserver);
    CompteRendu oublie;
    fusion(table, true, aConserver, oublie);
    vue = table;
    empreinte = empreinteOuverte(fileno(lecture.fichier));
    return true;
}

struct Changements;
struct Demande;
struct Bilan;
struct JournalOuvert;

// Les étapes de appliquer (store/changements.hpp), chacune sous le verrou que tenu tient.
// reprendreRegistre finit les commandes dont le registre n'a pas reçu le changement, et le
// dit ; faux si le registre n'a pas pu être écrit (son compte rendu dans bilan.registre).
bool reprendreRegistre(const Verrou* tenu, JournalOuvert& journal, Bilan& bilan);
// Porte les changements du registre, la commande au journal d'abord (ouvert : le journal que
// la caisse a ouvert, nullptr sans caisse) ; repris : faux si une reprise est restée, le registre
// n'est alors pas touché.
void sauverRegistre(const Changements& changements, const Demande& demande, Bilan& bilan,
                    const Verrou* tenu, JournalOuvert* ouvert, bool repris);
void sauverCatalogue(const Changements& changements, const Demande& demande, Bilan& bilan);

// Le registre lu sans verrou ni message : present dit si le client y est. Faux, errno posé,
// s'il ne se lit pas (absent : il n'y est pas).
bool clientAuRegistre(int numClient, bool& present);

// Sous le verrou tenu, relit le registre et donne à la cagnotte du client le changement,
// après que journaliser(contexte, avant, après) a mis au journal ce qui le fait (faux : rien
// n'est changé) ; puis écrit le registre.
CagnotteAuComptoir changerCagnotte(int numClient, double changement, const Verrou* tenu,
                                   bool (*journaliser)(void* contexte, float avant, float apres),
                                   void* contexte, CompteRendu& compteRendu);
