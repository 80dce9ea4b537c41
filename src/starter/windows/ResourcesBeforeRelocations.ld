/* Moves the base relocations in front of the resources, so the resources
   stay the last section and the icon image stays the last image header
   word of the program (see docs/FORMATS.md, "Book file"), while the program
   keeps the relocations it needs to load at a random address. Added to the
   linker's own script with INSERT. */
SECTIONS
{
  .reloc BLOCK(__section_alignment__) : { *(.reloc) }
}
INSERT BEFORE .rsrc;
