#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "core/maker/coursedraft.h"

namespace wf {

class DataTree;

// A course key for `name` that no course of the tree uses yet: the name's ASCII letters and digits
// (at most 24), else "c" and a number; a number is added (after "_" when the name ends in a digit)
// until the key differs from every course
// key of the course list, every set of the two databases, every recording and sound effect in
// music/ (letter case aside) and the names the programs keep for themselves.
QString proposeCourseKey(const DataTree &tree, const QString &name);

// Whether no course, set or recording of the tree uses `key` (see proposeCourseKey); else false
// with the message: the key is in use, or the databases cannot be read (and why).
bool courseKeyFree(const DataTree &tree, const QString &key, QString *error);

// Whether `key` may name a course: 1 to 32 ASCII letters, digits, '_' or '-', not starting with '-',
// and none of the names the programs keep (their sound effects). Such a key can never leave a folder
// as a file name.
bool checkCourseKey(const QString &key, QString *error);

// Whether the draft's name, list ("1" or "2") and key (checkCourseKey) may be saved; else false with
// the first problem.
bool checkCourseFields(const CourseDraft &draft, QString *error);

// What a save asks of a draft: its fields (checkCourseFields), 1 to MaxCourseRows rows, each with
// Japanese and with marks, the end later than the start by a millisecond at least; else false with
// the first problem, naming its row.
bool checkDraft(const CourseDraft &draft, QString *error);

// Whether the programs play a recording of this file's kind (its suffix is one of
// DataTree::recordingSuffixes()); else false with a message listing those that play.
bool checkRecordingFormat(const QString &path, QString *error);

// Sound effect names of music/ that no course key or recording may take.
QStringList reservedSoundNames();

// Reads an existing course of the tree (its vocabulary set and recording name) for correcting.
bool loadCourse(const DataTree &tree, const QString &key, CourseDraft *draft, QString *error);

// Saves the course into the tree: recording copied into music/, its rows as the vocabulary set,
// its entry in the course list, its multiple-choice sets and dictation prompts; all or nothing.
// *notice gets what the learner should know of a save that worked (e.g. no question sets for a
// course of fewer than four words).
//
// A key the course list has already is a correction of that course (the draft has its `sound`, as
// loadCourse gives it; a new course's draft has none and is refused such a key): its rows are
// rewritten and the learner's answers kept for the rows whose Japanese is still there; other courses
// are not touched.
// A new recording gets a name of its own in music/ (the key, or the key and a number), so no file is
// ever replaced. The practice database and the word database are two files, each written in one
// transaction: both are opened and written with their write locks held, and committed only once every
// row is in, the words (which make the course appear) first, then the practice sets. A save stopped
// half way (killed, a failure) is undone or finished by the next save or start, as the record it
// writes first tells (see the recovery rule in coursewriter.cpp); one save runs at a time in a tree.
bool saveCourse(const DataTree &tree, const CourseDraft &draft, QString *notice, QString *error);

// Undoes or finishes a save of the tree that ended half way, unless one is running now: after it the
// tree is as it was before that save began, or holds the course whole. False with the reason when the
// databases cannot be written now (the record stays for the next time). Cheap when there is none.
bool finishInterruptedSave(const DataTree &tree, QString *error);

// For tests: called at each step of a save after which a stop leaves the most to undo ("record",
// "recording", "practice rows", "word rows", "words committed", "practice committed").
void setCourseSaveStepHook(std::function<void(const char *step)> hook);

} // namespace wf
