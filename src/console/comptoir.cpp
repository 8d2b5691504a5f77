// Le comptoir : un menu dans le style du bureau, les nombres lus par la lecture vérifiée,
// chaque étape confiée au stockage (store/comptoir.cpp), qui la décide sous le verrou.
#include "console/comptoir.hpp"
#include "console/commandes.hpp"
#include "console/journal.hpp"
#include "es/messages.hpp"
#include "es/saisie.hpp"
#include "store/comptoir.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The same reminder serves three questions: the menu, the payment method and the cancellation
// reason. It is handed to lireEntierValide next to the function that checks the range.
constexpr const char* CHOIX_INVALIDE = "Veuillez entrer un choix valide : ";
// The position matters: the typed choice minus one is the index, so 3 gives "cheque". The order
// must match the prompt in franchirEtape, and also j.encaisse, which afficherJournee reads as
// card, cash, cheque at 0, 1, 2.
constexpr std::array<const char*, 3> MOYENS = {"carte", "especes", "cheque"};
// Indexed like MOYENS by the typed choice minus one, so the order follows the prompt: 1 gives
// "absent", 4 gives "rupture". Adding a word means changing motifValide and the prompt too.
constexpr std::array<const char*, 4> MOTIFS = {"absent", "refus", "erreur", "rupture"};

// The bounds follow the printed menu. A new entry needs this limit, afficherMenu and the switch in
// executer changed together, since executer sends any number it has no case for to the closing of
// the day.
bool choixComptoir(int v)
{
    return v >= 0 && v <= 7;
}
// This range is what keeps the MOYENS index, choice minus one, between 0 and 2.
bool moyenValide(int v)
{
    return v >= 1 && v <= 3;
}
bool motifValide(int v)
{
    return v >= 1 && v <= 4;
}

// Widens a float price, weight or volume explicitly before it goes to the formatting functions or
// into a double sum.
double d(float x)
{
    return static_cast<double>(x);
}

// Les n chiffres de t à partir de debut ; -1 si l'un n'en est pas un.
int chiffres(const char* t, int debut, int n)
{
    int valeur = 0;
    for (int i = debut; i < debut + n; ++i) {
        // The final zero of a string is not a digit either, so a text that ends inside the field
        // gives -1 instead of being read further.
        if (t[i] < '0' || t[i] > '9') {
            return -1;
        }
        // Shifts the digits already read one place left: for "45", 0 becomes 4, then 4 * 10 + 5 =
        // 45.
        valeur = valeur * 10 + (t[i] - '0');
    }
    return valeur;
}

// L'instant d'une date du journal (AAAA-MM-JJTHH:MM:SS+hhmm, déjà de cette forme), en
// secondes ; -1 si un champ n'est pas un nombre.
long long instantDe(const char* date)
{
    std::tm t{};
    t.tm_year = chiffres(date, 0, 4) - 1900;
    // tm_mon counts from 0, so "05" gives 4. An unreadable month gives -2 and "00" gives -1; both
    // are caught by the test for negatives below.
    t.tm_mon = chiffres(date, 5, 2) - 1;
    t.tm_mday = chiffres(date, 8, 2);
    t.tm_hour = chiffres(date, 11, 2);
    t.tm_min = chiffres(date, 14, 2);
    t.tm_sec = chiffres(date, 17, 2);
    int heures = chiffres(date, 20, 2);
    int minutes = chiffres(date, 22, 2);
    if (t.tm_mon < 0 || t.tm_mday < 0 || t.tm_hour < 0 || t.tm_min < 0 || t.tm_sec < 0 ||
        heures < 0 || minutes < 0) {
        return -1;
    }
    long long ecart = heures * 3600LL + minutes * 60LL;
    // timegm reads the fields as if they were UTC, whatever the time zone of the machine; mktime
    // would mix in the local zone. The offset written in the date is applied separately, just
    // after.
    long long secondes = static_cast<long long>(timegm(&t));
    // A zone ahead of UTC has its offset taken away: 14:30:00+0200 is read as 14:30 UTC, then
    // loses 7200 seconds and gives 12:30 UTC. With a minus sign the offset is added.
    return date[19] == '-' ? secondes + ecart : secondes - ecart;
}

// Depuis combien de temps la commande attend, « 12 min », « 1 h 05 » ou « 2 j ».
std::array<char, 32> attente(const char* date)
{
    std::array<char, 32> texte{};
    long long depuis = instantDe(date);
    // An unreadable date counts as no wait, and so does a date later than the clock, so the text
    // never shows a negative duration.
    long long s =
        depuis < 0 ? 0 : std::max(0LL, static_cast<long long>(std::time(nullptr)) - depuis);
    // The largest unit wins and the remainder is cut, not rounded: 3900 s gives "1 h 05", 59 s
    // gives "0 min", and 86400 s gives "1 j".
    if (s >= 86400) {
        std::snprintf(texte.data(), texte.size(), "%lld j", s / 86400);
    } else if (s >= 3600) {
        std::snprintf(texte.data(), texte.size(), "%lld h %02lld", s / 3600, (s % 3600) / 60);
    } else {
        std::snprintf(texte.data(), texte.size(), "%lld min", s / 60);
    }
    return texte;
}

void afficherMenu()
{
    std::printf("\n");
    std::printf("+--------------------------------------------------+\n");
    std::printf("|| Comptoir                                       ||\n");
    std::printf("||   1 : Commandes à servir                       ||\n");
    std::printf("||   2 : Détail d'une commande                    ||\n");
    std::printf("||   3 : Commande prête                           ||\n");
    std::printf("||   4 : Encaisser et remettre une commande       ||\n");
    std::printf("||   5 : Annuler une commande                     ||\n");
    std::printf("||   6 : Totaux du jour                           ||\n");
    std::printf("||   7 : Clôture du jour                          ||\n");
    std::printf("||   0 : Quitter                                  ||\n");
    std::printf("+--------------------------------------------------+\n");
    std::printf("Vous choisissez: ");
}

// To be called straight after the failed read: the reason comes from errno, which another library
// call in between could replace.
int direErreurJournal()
{
    afficherErreur("magasin : %s : %s\n", CHEMIN_COMMANDES, raisonSysteme(errno));
    return STATUT_ECHEC;
}

// 1 : les commandes ni remises ni annulées, la plus ancienne d'abord.
int afficherOuvertes()
{
    // Static, so the table takes no stack space; it also outlives the call, so this function must
    // not run twice at once.
    static Ouvertes o;
    if (!lireOuvertes(o)) {
        return direErreurJournal();
    }
    static std::array<int, CAPACITE_OUVERTES> ordre;
    for (int i = 0; i < o.nb; ++i) {
        ordre[static_cast<std::size_t>(i)] = i;
    }
    // Only the indexes are sorted, because the columns of o (numero, total, deduit, position and
    // so on) go together by index. With numbers 12, 7, 9, ordre becomes 1, 2, 0. The age is judged
    // by the number, not by the date.
    std::sort(ordre.begin(), ordre.begin() + o.nb, [&](int a, int b) {
        return o.numero[static_cast<std::size_t>(a)] < o.numero[static_cast<std::size_t>(b)];
    });
    if (o.nb == 0) {
        std::printf("Aucune commande à servir.\n");
        return STATUT_REUSSI;
    }
    std::printf("Commandes à servir :\n");
    static Commande c;
    for (int n = 0; n < o.nb; ++n) {
        auto k = static_cast<std::size_t>(ordre[static_cast<std::size_t>(n)]);
        Montant reste = o.total[k];
        // Subtracts by adding the opposite, so the amount due stays an exact Montant: a total of
        // 20 with 5 deducted leaves 15.
        ajouterMontant(reste, oppose(o.deduit[k]));
        EurosExacts e{};
        // The date is not in the table, so the order is read again at its position in the journal.
        // If that fails the line is still printed, since number, client and amount come from o;
        // only the time and the wait become placeholders.
        bool lue = lireCommandeA(o.position[k], c);
        std::printf("  n° %lld, %.5s, client %d, à encaisser %s, %s, attend depuis %s\n",
                    o.numero[k], lue ? c.date.data() + 11 : "--:--", o.client[k],
                    enEurosExacts(reste, e), o.statut[k] == Statut::Prete ? "prête" : "reçue",
                    lue ? attente(c.date.data()).data() : "?");
    }
    return STATUT_REUSSI;
}

// Le numéro d'une commande, redemandé tant qu'il n'en est pas un ; FIN_ENTREE à la fin.
int lireNumero(int& numero)
{
    std::printf("Numéro de la commande : ");
    // Zero and negative numbers are asked again. Callers use numero only after LECTURE_OK and
    // treat any other result as the end of input.
    return lireEntierValide(numero, entierStrictementPositif,
                            "Veuillez entrer un numéro de commande valide : ", Variante::B);
}

// Le ticket d'une commande remise ; un duplicata le dit.
void afficherTicket(const Histoire& h, const EtapeLue& remise, bool duplicata)
{
    const Commande& c = h.commande;
    std::printf("----------------------------------------\n");
    if (duplicata) {
        std::printf("DUPLICATA\n");
    }
    // The date is cut by position: %.10s keeps AAAA-MM-JJ, and starting at offset 11, just after
    // the T, %.5s keeps HH:MM.
    std::printf("Commande n° %d du %.10s à %.5s\n", c.numero, c.date.data(), c.date.data() + 11);
    for (int i = 0; i < c.nb; ++i) {
        const LigneCommande& l = c.lignes[i];
        std::printf("  %d × %d à %s : %s\n", l.quantite, l.ref, enEuros(d(l.prix)).data(),
                    enEuros(d(l.prix * static_cast<float>(l.quantite))).data());
    }
    EurosExacts e{};
    EurosExacts g{};
    std::printf("Total : %s\n", enEuros(d(c.total)).data());
    std::printf("Cagnotte déduite : %s\n", enEuros(c.deduit).data());
    std::printf("Encaissé : %s (%s)\n", enEurosExacts(remise.montant, e),
                direMot(remise.mot.data()));
    // With h.paiement set, the credit shown is the one carried by the handover step; otherwise it
    // is the one written in the order itself.
    std::printf("Cagnotte gagnée : %s\n",
                h.paiement ? enEurosExacts(remise.credit, g) : enEuros(c.credit).data());
    std::printf("Merci de votre visite, à bientôt !\n");
    std::printf("----------------------------------------\n");
}

// 2 : une commande, ses lignes, ce qu'elle pèse et tient, sa vie ; le ticket d'une commande
// remise, en duplicata.
int afficherDetail()
{
    int numero = 0;
    if (lireNumero(numero) != LECTURE_OK) {
        return FIN_ENTREE;
    }
    static Histoire h;
    if (!lireHistoire(numero, h)) {
        return direErreurJournal();
    }
    // A number that is not in the journal is an ordinary answer, not a failure, so the final
    // status of the counter is unchanged.
    if (!h.trouvee) {
        std::printf("Pas de commande n° %d.\n", numero);
        return STATUT_REUSSI;
    }
    const Commande& c = h.commande;
    std::printf("Commande n° %d du %.10s à %.5s, client %d : %s\n", c.numero, c.date.data(),
                c.date.data() + 11, c.numClient, direVie(h.vie));
    std::printf("     Réf.     Qté  Poids u. (kg)  Vol. u. (l)  P.U. (€)\n");
    double poids = 0.0;
    double volume = 0.0;
    for (int i = 0; i < c.nb; ++i) {
        const LigneCommande& l = c.lignes[i];
        std::printf("%9d%8d%15s%13s%10s\n", l.ref, l.quantite, enDecimales(d(l.poids)).data(),
                    enDecimales(d(l.volume)).data(), enDecimales(d(l.prix)).data());
        // Unit weight times quantity, summed in double: 3 articles of 1.5 kg add 4.5 kg to the
        // load.
        poids += d(l.poids) * l.quantite;
        volume += d(l.volume) * l.quantite;
    }
    std::printf("  À charger : %s kg, %s l\n", enDecimales(poids).data(),
                enDecimales(volume).data());
    std::printf("  Total : %s ; cagnotte déduite : %s ; à encaisser : %s\n",
                enEuros(d(c.total)).data(), enEuros(c.deduit).data(),
                enEuros(d(c.total) - c.deduit).data());
    for (int i = 0; i < h.nb; ++i) {
        const EtapeLue& e = h.etapes[static_cast<std::size_t>(i)];
        const char* quoi = e.sorte == Sorte::Prete    ? "Prête"
                           : e.sorte == Sorte::Remise ? "Remise"
                                                      : "Annulée";
        // A step of readiness carries no word to show, so the brackets and the word are all
        // replaced by empty text; the other two show their payment method or reason.
        std::printf("  %s le %.10s à %.5s%s%s%s\n", quoi, e.date.data(), e.date.data() + 11,
                    e.sorte == Sorte::Prete ? "" : " (",
                    e.sorte == Sorte::Prete ? "" : direMot(e.mot.data()),
                    e.sorte == Sorte::Prete ? "" : ")");
        if (e.sorte == Sorte::Remise) {
            afficherTicket(h, e, true);
        }
    }
    return STATUT_REUSSI;
}

// Ce qu'une étape refusée ou ratée a à dire.
int direEtapeRatee(Issue issue, const EtapeFaite& f, const Accord& accord, int numero,
                   const char* quoi)
{
    // A refusal because of the state of the order leaves it as it was and counts as a success for
    // the status. Vie::Inconnue separates a number that does not exist from an order whose life
    // forbids the step.
    if (issue == Issue::Impossible) {
        if (f.histoire.vie == Vie::Inconnue) {
            std::printf("Pas de commande n° %d.\n", numero);
        } else {
            std::printf("La commande n° %d est %s : elle ne peut pas être %s.\n", numero,
                        direVie(f.histoire.vie), quoi);
        }
        return STATUT_REUSSI;
    }
    // errno is still the one left by franchir, so nothing that may change it should be added
    // before this test. It is looked at before f.cagnotte, which then separates a client problem,
    // a register problem and, failing both, the journal.
    if (errno == EBADMSG) {
        direDesaccord(accord);
    } else if (f.cagnotte == CagnotteAuComptoir::ClientAbsent) {
        std::printf("Le client %d n'est plus au registre : la commande n° %d n'est pas %s.\n",
                    f.histoire.commande.numClient, numero, quoi);
        return STATUT_REUSSI;
    } else if (f.cagnotte == CagnotteAuComptoir::RegistreIllisible) {
        afficherErreur("magasin : %s : %s : la commande n° %d n'est pas %s.\n", CHEMIN_CLIENTS,
                       raisonSysteme(f.registre.erreur), numero, quoi);
    } else {
        afficherErreur("magasin : %s : %s : la commande n° %d n'est pas %s.\n", CHEMIN_COMMANDES,
                       raisonSysteme(errno), numero, quoi);
    }
    return STATUT_ECHEC;
}

// Un registre qui n'a pas pu recevoir la cagnotte d'une étape au journal : à porter au bureau.
int direRegistreRate(const EtapeFaite& f)
{
    // Reached only once franchir has answered Faite: the step itself stands and only the register
    // is behind. It returns a failure so that the problem also shows in the final status.
    if (f.cagnotte != CagnotteAuComptoir::RegistreRate) {
        return STATUT_REUSSI;
    }
    afficherErreur("magasin : %s : %s : la cagnotte du client %d n'a pas reçu l'étape de la "
                   "commande n° %d ; portez-la au bureau.\n",
                   CHEMIN_CLIENTS, raisonSysteme(f.registre.erreur), f.histoire.commande.numClient,
                   f.histoire.commande.numero);
    return STATUT_ECHEC;
}

// 3, 4, 5 : une étape de la vie d'une commande.
int franchirEtape(Pas pas)
{
    int numero = 0;
    if (lireNumero(numero) != LECTURE_OK) {
        return FIN_ENTREE;
    }
    // The word stays empty for Pas::Prete. Number and word are both collected before franchir is
    // called, so an end of input at either question leaves without starting a step.
    EtapeDemandee demande{pas, numero, ""};
    int choix = 0;
    if (pas == Pas::Remise) {
        std::printf("Moyen de paiement (1 carte, 2 espèces, 3 chèque) : ");
        if (lireEntierValide(choix, moyenValide, CHOIX_INVALIDE, Variante::B) != LECTURE_OK) {
            return FIN_ENTREE;
        }
        demande.mot = MOYENS[static_cast<std::size_t>(choix - 1)];
    } else if (pas == Pas::Annulation) {
        std::printf("Motif (1 client absent, 2 refus du client, 3 erreur, 4 rupture de stock) : ");
        if (lireEntierValide(choix, motifValide, CHOIX_INVALIDE, Variante::B) != LECTURE_OK) {
            return FIN_ENTREE;
        }
        demande.mot = MOTIFS[static_cast<std::size_t>(choix - 1)];
    }
    static EtapeFaite f;
    static Accord accord;
    // f is static and keeps the previous step; without this reset, an old cagnotte result or
    // history could be reported for the new order.
    f = EtapeFaite{};
    // A feminine participle, to fit the sentences of direEtapeRatee: "elle ne peut pas être
    // remise", "n'est pas annulée".
    const char* quoi = pas == Pas::Prete    ? "marquée prête"
                       : pas == Pas::Remise ? "remise"
                                            : "annulée";
    Issue issue = franchir(demande, f, accord);
    if (issue != Issue::Faite) {
        return direEtapeRatee(issue, f, accord, numero, quoi);
    }
    EurosExacts e{};
    EurosExacts g{};
    if (pas == Pas::Prete) {
        std::printf("Commande n° %d prête.\n", numero);
    } else if (pas == Pas::Remise) {
        afficherTicket(f.histoire, f.etape, false);
    } else {
        // Two amounts are formatted for a single printf, so each needs its own buffer; sharing one
        // would print the same text twice.
        std::printf("Commande n° %d annulée (%s) : cagnotte rendue %s, crédit repris %s.\n", numero,
                    direMot(demande.mot), enEurosExacts(f.etape.deduit, e),
                    enEurosExacts(f.etape.credit, g));
    }
    return direRegistreRate(f);
}

// 6 : les totaux du jour.
int afficherJournee()
{
    std::array<char, TAILLE_JOUR> jour{};
    aujourdhui(jour.data(), static_cast<int>(jour.size()));
    Periode p{};
    std::snprintf(p.data(), p.size(), "%s", jour.data());
    static Journee j;
    if (!lireJournee(p, j)) {
        return direErreurJournal();
    }
    Montant encaisse;
    for (const Montant& m : j.encaisse) {
        ajouterMontant(encaisse, m);
    }
    // One buffer per amount, because the line of receipts formats four of them in the same call.
    std::array<EurosExacts, 7> e{};
    std::printf("Totaux du %s :\n", jour.data());
    std::printf("  Commandes : %lld, total %s\n", j.nb, enEurosExacts(j.total, e[0]));
    std::printf("  Encaissé : %s (carte %s, espèces %s, chèque %s)\n",
                enEurosExacts(encaisse, e[1]), enEurosExacts(j.encaisse[0], e[2]),
                enEurosExacts(j.encaisse[1], e[3]), enEurosExacts(j.encaisse[2], e[4]));
    // French keeps the singular for 0 and 1, so the s appears from 2 on.
    std::printf("  Annulé : %lld commande%s, %s\n", j.annulees, j.annulees > 1 ? "s" : "",
                enEurosExacts(j.annule, e[5]));
    std::printf("  Reste à encaisser : %s\n", enEurosExacts(j.reste, e[6]));
    return STATUT_REUSSI;
}

int executer(int choix)
{
    switch (choix) {
    case 1:
        return afficherOuvertes();
    case 2:
        return afficherDetail();
    case 3:
        return franchirEtape(Pas::Prete);
    case 4:
        return franchirEtape(Pas::Remise);
    case 5:
        return franchirEtape(Pas::Annulation);
    case 6:
        return afficherJournee();
    // Stands for choice 7, the closing of the day: choixComptoir lets nothing above 7 through and
    // lancerComptoir stops on 0 before calling here.
    default: {
        std::array<char, TAILLE_JOUR> jour{};
        aujourdhui(jour.data(), static_cast<int>(jour.size()));
        return cloturerLeJour(jour.data());
    }
    }
}

} // namespace

// Shows the menu, runs one choice and starts again, until 0 or the end of input, whether that
// comes at the menu or inside an action. A failed action does not end the session.
int lancerComptoir()
{
    int statut = STATUT_REUSSI;
    for (;;) {
        afficherMenu();
        int choix = 0;
        if (lireEntierValide(choix, choixComptoir, CHOIX_INVALIDE, Variante::B) != LECTURE_OK ||
            choix == 0) {
            break;
        }
        int issue = executer(choix);
        if (issue == FIN_ENTREE) {
            break;
        }
        // A failure sticks: success, failure, success still ends with STATUT_ECHEC, so a later
        // good action cannot hide it.
        statut = issue == STATUT_ECHEC ? STATUT_ECHEC : statut;
    }
    std::printf("Au revoir !\n");
    return statut;
}
