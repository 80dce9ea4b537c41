// The Kitchen Garden: the job for this month, and this month's row of the
// sowing table highlighted. Runs on any page that has either.
(function () {
  var jobs = [
    "January: order seeds and plan where each crop goes.",
    "February: dig in compost where the soil is not frozen.",
    "March: sow tomatoes indoors on a warm windowsill.",
    "April: sow carrots and lettuce outside in short rows.",
    "May: plant the tomatoes out once the nights stay mild.",
    "June: water in the evening and pull weeds while they are small.",
    "July: pinch out tomato side shoots; pick lettuce young.",
    "August: harvest carrots as you need them and keep watering.",
    "September: pick the last tomatoes, green ones ripen indoors.",
    "October: clear the beds and cover them with leaves.",
    "November: the garden rests; clean and oil your tools.",
    "December: read seed catalogues and dream of tomatoes."
  ];
  var month = new Date().getMonth();
  var tip = document.getElementById("month-tip");
  if (tip) tip.textContent = jobs[month];
  var row = document.querySelector('tr[data-month="' + (month + 1) + '"]');
  if (row) row.className = "now";
})();
